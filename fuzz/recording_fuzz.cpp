// The session recording reader on any bytes: it must name a problem or give records, and what it
// gives must write and read back unchanged.
#include "gamekit/internal/recording.h"

#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Kit::Recording::Parsed p = Kit::Recording::Parse(bytes);
    if (p.ending != Kit::Recording::Ending::Complete && p.problem.empty())
        std::abort();
    if (p.ending == Kit::Recording::Ending::Damaged)
        return 0;
    std::vector<Kit::Recording::Record> records = p.records;
    records.push_back(p.end.value_or(Kit::Recording::End{}));
    const Kit::Recording::Parsed again = Kit::Recording::Parse(Kit::Recording::Encode(p.header, records));
    if (again.ending != Kit::Recording::Ending::Complete || !(again.header == p.header) ||
        again.records != p.records || (p.end && again.end != p.end))
        std::abort();
    return 0;
}
