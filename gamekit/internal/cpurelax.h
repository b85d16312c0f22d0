#pragma once
// A spinning thread's pause between two looks at what it waits for: it lets the processor's other
// hardware thread run and keeps the loop from flooding the memory system.
namespace Kit {

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace Kit
