# Writes the page's service worker (sw.js) from web/page/sw.js.in: the page's files to keep, and
# a digest of their bytes that names its caches, so that each build's page replaces the one
# before it in the browsers that visited it.
#
#   cmake -DTEMPLATE=sw.js.in -DPAGE=page_dir -DFILES="a;b" -DOUTPUT=sw.js -P service_worker.cmake
set(digests "")
set(listed "")
foreach(name IN LISTS FILES)
  file(SHA256 "${PAGE}/${name}" digest)
  string(APPEND digests "${name} ${digest}\n")
  if(listed)
    string(APPEND listed ", ")
  endif()
  string(APPEND listed "\"${name}\"")
endforeach()
string(SHA256 PAGE_DIGEST "${digests}")
string(SUBSTRING "${PAGE_DIGEST}" 0 16 PAGE_DIGEST)
set(PAGE_FILES "${listed}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
