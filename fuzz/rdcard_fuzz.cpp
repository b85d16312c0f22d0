// IO.RdCard over the console queue, fed with the keys any terminal bytes decode to: every typed
// line is read through the line editor and cut into items, and no item may overrun a buffer.
// A final line "0" after an Enter ends every input, so no read waits for keys that never come.
#include "gamekit/internal/console.h"
#include "gamekit/internal/keydecode.h"
#include "gamekit/io.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kit::Console::Clear();
    IO::RdLn(); // The previous input's last line is done with.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const Platform::KeyEvent& e : Kit::KeyDecode::DecodeAll(bytes))
        Kit::Console::Push(e);
    for (const Platform::KeyEvent& e : Kit::KeyDecode::DecodeAll("\r0\r"))
        Kit::Console::Push(e);
    while (Kit::Console::Peek())
        (void)IO::RdCard();
    return 0;
}
