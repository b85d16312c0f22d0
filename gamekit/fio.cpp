#include "gamekit/fio.h"

#include "gamekit/internal/ending.h"
#include "gamekit/internal/filename.h"
#include "gamekit/internal/overlay.h"
#include "gamekit/internal/session.h"
#include "gamekit/internal/startorder.h"
#include "gamekit/platform/regularfile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace FIO {
namespace {

// A handle is (generation << 16) | (slot index + 1): 0 is never a handle, and a handle kept after
// its Close no longer matches once the slot is reused.
constexpr std::uint32_t SLOT_BITS = 16;
constexpr std::uint32_t SLOT_MASK = (1u << SLOT_BITS) - 1;
constexpr std::size_t MAX_SLOTS = SLOT_MASK;
constexpr std::size_t READ_BUFFER_BYTES = 4096;

struct Slot {
    int fd = -1;                  // -1 while the slot is free.
    std::uint32_t generation = 1; // Counts the opens of this slot.
    std::uint64_t position = 0;   // Next byte to read or write.
    bool readOnly = false;        // Opened by OpenRead: writes are refused, as the platform would.
    // Bytes of the file from bufferStart, read ahead so byte-by-byte reads cost no call each.
    // Dropped by every write, so it never holds stale bytes.
    std::array<char, READ_BUFFER_BYTES> buffer{};
    std::uint64_t bufferStart = 0;
    std::size_t bufferLength = 0;
};

struct State {
    std::vector<Slot> slots;  // Game thread.
    std::uint32_t result = 0; // Game thread: IOresult.
};
State g GAMEKIT_STATE_ORDER; // Built before the modules start with the program.

enum class Mode { ReadWrite, ReadOnly, CreateNew };

using Kit::FileName::PlatformName;
using Kit::FileName::UpToZero;

Slot* Find(File f)
{
    const std::uint32_t index = (f & SLOT_MASK);
    if (index == 0 || index > g.slots.size())
        return nullptr;
    Slot& slot = g.slots[index - 1];
    if (slot.fd < 0 || slot.generation != (f >> SLOT_BITS))
        return nullptr;
    return &slot;
}

Slot* FindOrFail(File f)
{
    Slot* slot = Find(f);
    g.result = slot != nullptr ? 0 : EBADF;
    return slot;
}

File OpenAs(std::string_view name, Mode mode, std::string_view operation)
{
    const std::string path = PlatformName(name);
    int flags = O_RDWR;
    Kit::Overlay::Access access = Kit::Overlay::Access::ReadWrite;
    if (mode == Mode::ReadOnly) {
        flags = O_RDONLY;
        access = Kit::Overlay::Access::Read;
    } else if (mode == Mode::CreateNew) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
        access = Kit::Overlay::Access::Create;
    }
    // Only a regular file opens: a FIFO, a device or a folder fails as a missing file does.
    const std::optional<int> own = Kit::Overlay::Open(path, access);
    int fd = own ? *own : Platform::OpenRegularFile(path.c_str(), flags);

    const auto freeSlot =
        std::find_if(g.slots.begin(), g.slots.end(), [](const Slot& s) { return s.fd < 0; });
    const bool tableFull = freeSlot == g.slots.end() && g.slots.size() >= MAX_SLOTS;
    if (fd >= 0 && tableFull) {
        ::close(fd);
        fd = -1;
        errno = EMFILE;
    }
    // What is read decides the session's course, whether it opened or not; written files are outputs.
    if (mode != Mode::CreateNew) {
        const int failure = errno;
        Kit::Session::FileOpened(UpToZero(name), fd);
        errno = failure;
    }
    if (fd < 0) {
        g.result = static_cast<std::uint32_t>(errno);
        if (IOcheck) {
            std::string message = "FIO.";
            message.append(operation).append(": cannot open file ").append(UpToZero(name));
            Kit::EndProgram(message, 1);
        }
        return 0;
    }

    Slot* slot = nullptr;
    if (freeSlot != g.slots.end()) {
        slot = &*freeSlot;
        // Never 0, so that 0 is never a handle.
        slot->generation = slot->generation == SLOT_MASK ? 1 : slot->generation + 1;
    } else {
        slot = &g.slots.emplace_back();
    }
    slot->fd = fd;
    slot->readOnly = mode == Mode::ReadOnly;
    slot->position = 0;
    slot->bufferStart = 0;
    slot->bufferLength = 0;
    g.result = 0;
    const auto index = static_cast<std::uint32_t>(slot - g.slots.data());
    return (slot->generation << SLOT_BITS) | (index + 1);
}

// Fills the read buffer from the current position; false at the end of the file or on an error.
bool Refill(Slot& slot)
{
    ssize_t got = -1;
    do {
        got = ::pread(slot.fd, slot.buffer.data(), slot.buffer.size(), static_cast<off_t>(slot.position));
    } while (got < 0 && errno == EINTR);
    slot.bufferStart = slot.position;
    slot.bufferLength = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got < 0)
        g.result = static_cast<std::uint32_t>(errno);
    return got > 0;
}

} // namespace

File Open(std::string_view name)
{
    return OpenAs(name, Mode::ReadWrite, "Open");
}

File OpenRead(std::string_view name)
{
    return OpenAs(name, Mode::ReadOnly, "OpenRead");
}

File Create(std::string_view name)
{
    return OpenAs(name, Mode::CreateNew, "Create");
}

void Close(File f)
{
    Slot* slot = FindOrFail(f);
    if (slot == nullptr)
        return;
    if (::close(slot->fd) != 0 && errno != EINTR)
        g.result = static_cast<std::uint32_t>(errno);
    slot->fd = -1;
}

char RdChar(File f)
{
    Slot* slot = FindOrFail(f);
    if (slot == nullptr) {
        EOF = true;
        return 0;
    }
    const bool buffered =
        slot->position >= slot->bufferStart && slot->position < slot->bufferStart + slot->bufferLength;
    if (!buffered && !Refill(*slot)) {
        EOF = true;
        return 0;
    }
    EOF = false;
    return slot->buffer[static_cast<std::size_t>(slot->position++ - slot->bufferStart)];
}

void WrChar(File f, char ch)
{
    WrBin(f, std::span<const char>(&ch, 1), 1);
}

void WrBin(File f, std::span<const char> buf, std::uint32_t n)
{
    Slot* slot = FindOrFail(f);
    if (slot == nullptr)
        return;
    if (slot->readOnly) {
        g.result = EBADF;
        return;
    }
    slot->bufferLength = 0;
    std::span<const char> rest = buf.first(std::min<std::size_t>(n, buf.size()));
    while (!rest.empty()) {
        const ssize_t put = ::pwrite(slot->fd, rest.data(), rest.size(), static_cast<off_t>(slot->position));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            g.result = put < 0 ? static_cast<std::uint32_t>(errno) : EIO;
            return;
        }
        slot->position += static_cast<std::uint64_t>(put);
        rest = rest.subspan(static_cast<std::size_t>(put));
    }
}

void Seek(File f, std::uint32_t pos)
{
    if (Slot* slot = FindOrFail(f))
        slot->position = pos;
}

std::uint32_t GetPos(File f)
{
    const Slot* slot = FindOrFail(f);
    return slot != nullptr ? static_cast<std::uint32_t>(slot->position) : 0;
}

std::uint32_t IOresult()
{
    return g.result;
}

} // namespace FIO
