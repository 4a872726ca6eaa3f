// A build without ISA-L: the stand-in is never available, so never started.
#include <cstdlib>

#include "zip/inflate_isal.h"

namespace reelwright::zip {

struct IsalInflate::State {};

IsalInflate::IsalInflate() = default;
IsalInflate::~IsalInflate() = default;
bool IsalInflate::available() { return false; }
void IsalInflate::start(bool) { std::abort(); }
IsalInflate::Step IsalInflate::inflate(std::span<const char>, std::span<char>) { std::abort(); }
std::uint32_t IsalInflate::crc() const { std::abort(); }
std::uint32_t IsalInflate::crc32(std::uint32_t, std::string_view) { std::abort(); }

}  // namespace reelwright::zip
