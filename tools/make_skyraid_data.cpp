// Writes the plane raid's wave files into the folder given as the only argument: "Trompa.wav" (the
// fanfare of the intro and the closing screen), "Thx.wav" (a swelling chord) and "boom.wav" (an
// explosion). 16-bit mono PCM at 22050 Hz. Only basic floating-point operations and an own sine and
// noise source are used, so every machine writes the same bytes.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t RATE = 22050;
constexpr double PI = 3.14159265358979323846;

// Sine of any angle from a reduced argument and a Taylor polynomial (exact to well below a sample step).
double Sine(double angle)
{
    const double turn = 2 * PI;
    double a = angle - turn * static_cast<double>(static_cast<std::int64_t>(angle / turn));
    if (a < 0)
        a += turn;
    double sign = 1;
    if (a > PI) {
        a -= PI;
        sign = -1;
    }
    if (a > PI / 2)
        a = PI - a;
    const double a2 = a * a;
    double term = a, sum = a;
    for (int n = 1; n < 10; ++n) {
        term *= -a2 / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sign * sum;
}

struct Noise {
    std::uint32_t state = 0x2545F491;
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

using Samples = std::vector<double>; // -1..1

void AddTone(Samples& s, double start, double length, double frequency, double volume)
{
    const auto first = static_cast<std::size_t>(start * RATE);
    const auto count = static_cast<std::size_t>(length * RATE);
    if (s.size() < first + count)
        s.resize(first + count, 0.0);
    const double attack = 0.02 * RATE, release = 0.06 * RATE;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        double envelope = 1.0;
        if (i < attack)
            envelope = i / attack;
        else if (count - i < release)
            envelope = (count - i) / release;
        // A brass-like tone: the fundamental with falling harmonics.
        double v = 0;
        for (int h = 1; h <= 5; ++h)
            v += Sine(2 * PI * frequency * h * t) / h;
        s[first + i] += volume * envelope * v * 0.5;
    }
}

Samples Fanfare()
{
    struct Note {
        double start, length, frequency;
    };
    constexpr double C5 = 523.25, E5 = 659.25, G5 = 783.99, C6 = 1046.50, G4 = 392.00;
    const Note notes[] = {
        {0.00, 0.16, G4}, {0.20, 0.16, C5}, {0.40, 0.16, E5}, {0.60, 0.40, G5}, {1.05, 0.16, E5},
        {1.25, 0.60, G5}, {1.90, 0.14, G5}, {2.08, 0.14, G5}, {2.26, 0.90, C6},
    };
    Samples s;
    for (const Note& n : notes) {
        AddTone(s, n.start, n.length, n.frequency, 0.55);
        AddTone(s, n.start, n.length, n.frequency / 2, 0.25);
    }
    return s;
}

Samples Chord()
{
    Samples s(static_cast<std::size_t>(1.6 * RATE), 0.0);
    const double base[] = {110.0, 164.81, 220.0, 277.18, 329.63};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double swell = t < 1.2 ? t / 1.2 : (1.6 - t) / 0.4;
        double v = 0;
        for (double f : base)
            v += Sine(2 * PI * f * t * (1.0 + 0.02 * t));
        s[i] = 0.16 * swell * v;
    }
    return s;
}

Samples Boom()
{
    Samples s(static_cast<std::size_t>(1.2 * RATE), 0.0);
    Noise noise;
    double low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        low += (noise.Next() - low) * 0.08; // Rumble: low-passed noise.
        double decay = 1.0;
        for (double k = t; k > 0; k -= 0.12) // About e^(-t/0.3), without a library call.
            decay *= 0.67;
        s[i] = (2.5 * low + 0.4 * Sine(2 * PI * 55 * t)) * decay;
    }
    return s;
}

void PutLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

bool WriteWave(const std::string& path, const Samples& s)
{
    const auto dataBytes = static_cast<std::uint32_t>(s.size() * 2);
    std::vector<unsigned char> w;
    for (char c : std::string("RIFF"))
        w.push_back(static_cast<unsigned char>(c));
    PutLE(w, 36 + dataBytes, 4);
    for (char c : std::string("WAVEfmt "))
        w.push_back(static_cast<unsigned char>(c));
    PutLE(w, 16, 4);
    PutLE(w, 1, 2); // PCM
    PutLE(w, 1, 2); // mono
    PutLE(w, RATE, 4);
    PutLE(w, RATE * 2, 4);
    PutLE(w, 2, 2);
    PutLE(w, 16, 2);
    for (char c : std::string("data"))
        w.push_back(static_cast<unsigned char>(c));
    PutLE(w, dataBytes, 4);
    for (double v : s) {
        const double clipped = v > 1 ? 1 : (v < -1 ? -1 : v);
        const double scaled = clipped * 30000.0;
        const auto sample = static_cast<std::int16_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
        PutLE(w, static_cast<std::uint16_t>(sample), 2);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skyraid_data FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char* name;
        Samples samples;
    } files[] = {{"Trompa.wav", Fanfare()}, {"Thx.wav", Chord()}, {"boom.wav", Boom()}};
    for (const auto& f : files) {
        const std::string path = folder + "/" + f.name;
        if (!WriteWave(path, f.samples)) {
            std::fprintf(stderr, "make_skyraid_data: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
