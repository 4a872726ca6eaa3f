# Links each module's library to the libraries of the modules it uses, as cmake/modules.txt
# gives them: the one table the include check and the design's picture come from too. Called
# once every module's library is made; a module this build does not make (the console program
# in the web page's build, the web page's module in the others) is passed over.
function(reelwright_link_modules)
  file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/modules.txt" lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    if(NOT line MATCHES "^([a-z0-9_]+):(.*)->(.*)$")
      continue()
    endif()
    set(module reelwright_${CMAKE_MATCH_1})
    separate_arguments(uses UNIX_COMMAND "${CMAKE_MATCH_3}")
    if(NOT TARGET ${module})
      continue()
    endif()
    foreach(used IN LISTS uses)
      if(NOT TARGET reelwright_${used})
        message(FATAL_ERROR "cmake/modules.txt: ${module} uses ${used}, which this build does not make")
      endif()
      target_link_libraries(${module} PUBLIC reelwright_${used})
    endforeach()
  endforeach()
endfunction()
