// The picture's way to a game page's canvas, on the web platform in the games' own page (web/platform.js).
// Two uses, named by the first argument (the page's ?arg=):
//   bench              a whole 1024 x 760 picture presented again and again, each present timed from the
//                      kit's side (the conversion and the page's copy) and in the page, beside the page's
//                      earlier way of converting every pixel in its script, taken in turn in the same
//                      page; the figures go to window.webPresent (bench/web_probe.mjs reads them)
//   check WxH PRESENT...
//                      a picture of W x H shown by the presents given, each "K L,T,R,B ..." (pattern K,
//                      then the rectangles to show); window.webPresentDone is set after the last
//                      (web/tests/present.mjs compares the canvas with what it must show)
#include "gamekit/platform/platform.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Every channel of a pixel differs from the others and from its neighbours', and pattern k from
// pattern j in every channel: a swapped channel or a pixel from elsewhere shows.
std::uint32_t PatternPixel(std::int32_t x, std::int32_t y, std::uint32_t k)
{
    const std::uint32_t r = static_cast<std::uint32_t>(x * 37 + y * 11) & 0xFF;
    const std::uint32_t g = static_cast<std::uint32_t>(x * 5 + y * 29 + 71) & 0xFF;
    const std::uint32_t b = static_cast<std::uint32_t>(x * x + y * 3 + 13) & 0xFF;
    return ((r << 16 | g << 8 | b) ^ (k * 0x3C5A96u)) & 0xFFFFFF;
}

void Fill(Platform::Picture& picture, std::uint32_t k)
{
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x)
            picture.Row(y)[x] = PatternPixel(x, y, k);
}

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "web_present: %s\n", why.c_str());
    std::exit(1);
}

void Open(std::int32_t width, std::int32_t height)
{
    std::string error;
    if (!Platform::VideoStart(error) || !Platform::OpenWindow(0, 0, width, height, 1, false, error))
        Fail("no window: " + error);
}

// The page's present as it was before the kit converted the pixels: every pixel in the script, a new
// ImageData a rectangle. The reference only.
void PresentInScript(const Platform::Picture& picture, const std::vector<std::int32_t>& rectWords)
{
    // In the page's script as it was (the code is a macro's argument: no commas outside brackets).
    MAIN_THREAD_EM_ASM(
        {
            const start = performance.now();
            const heap32 = HEAPU32;
            const stride = $1;
            const picture = document.getElementById("picture").getContext("2d");
            for (let i = 0; i < $3; ++i) {
                const r = ($2 >> 2) + 4 * i;
                const left = heap32[r];
                const top = heap32[r + 1];
                const width = heap32[r + 2];
                const height = heap32[r + 3];
                const image = picture.createImageData(width, height);
                const out = new Uint32Array(image.data.buffer);
                let o = 0;
                for (let y = 0; y < height; ++y) {
                    let p = ($0 >> 2) + (top + y) * stride + left;
                    for (let x = 0; x < width; ++x) {
                        const v = heap32[p++];
                        out[o++] = 0xFF000000 | (v & 0xFF) << 16 | (v & 0xFF00) | (v >>> 16) & 0xFF;
                    }
                }
                picture.putImageData(image, left, top);
            }
            window.webReferenceTimes.push(performance.now() - start);
        },
        picture.pixels.data(), picture.stride, rectWords.data(), rectWords.size() / 4);
}

void Bench()
{
    constexpr std::int32_t W = 1024, H = 760;
    constexpr int WARM_UP = 20, ROUNDS = 12, PER_ROUND = 25;
    Open(W, H);
    // The page's own present timed where it runs, on the page's thread (in the script's own layout).
    // clang-format off
    MAIN_THREAD_EM_ASM({
        window.webPresentTimes = [];
        window.webReferenceTimes = [];
        const present = Module["page"]["present"];
        Module["page"]["present"] = (...args) => {
            const start = performance.now();
            present(...args);
            window.webPresentTimes.push(performance.now() - start);
        };
    });
    // clang-format on
    Platform::Picture picture(W, H);
    const Platform::Rect whole = picture.Bounds();
    const std::vector<std::int32_t> wholeWords{0, 0, W, H};
    std::vector<double> ours, reference;
    const auto timed = [&](std::vector<double>* into, auto present) {
        const auto start = Clock::now();
        present();
        if (into != nullptr)
            into->push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    const auto kit = [&](std::vector<double>* into, int times) {
        for (int i = 0; i < times; ++i)
            timed(into, [&] { Platform::Present(picture, {&whole, 1}); });
    };
    const auto script = [&](std::vector<double>* into, int times) {
        for (int i = 0; i < times; ++i)
            timed(into, [&] { PresentInScript(picture, wholeWords); });
    };
    Fill(picture, 0);
    kit(nullptr, WARM_UP);
    script(nullptr, WARM_UP);
    MAIN_THREAD_EM_ASM({
        window.webPresentTimes = [];
        window.webReferenceTimes = [];
    });
    // A new picture each round, so that no part of the way can keep the last one.
    for (int r = 0; r < ROUNDS; ++r) {
        Fill(picture, static_cast<std::uint32_t>(r + 1));
        // Taken in turn, each first every other round, so that both see the same load.
        if (r % 2 == 0) {
            kit(&ours, PER_ROUND);
            script(&reference, PER_ROUND);
        } else {
            script(&reference, PER_ROUND);
            kit(&ours, PER_ROUND);
        }
    }
    std::string json = "{\"present\": [";
    for (std::size_t i = 0; i < ours.size(); ++i)
        json += (i == 0 ? "" : ", ") + std::to_string(ours[i]);
    json += "], \"reference\": [";
    for (std::size_t i = 0; i < reference.size(); ++i)
        json += (i == 0 ? "" : ", ") + std::to_string(reference[i]);
    json += "]}";
    MAIN_THREAD_EM_ASM(
        {
            const figures = JSON.parse(UTF8ToString($0));
            figures["present_page"] = window.webPresentTimes;
            figures["reference_page"] = window.webReferenceTimes;
            window.webPresent = figures;
        },
        json.c_str());
}

// "K L,T,R,B L,T,R,B ...": pattern K shown in the rectangles (left, top, right, bottom).
void CheckPresent(Platform::Picture& picture, const std::string& words)
{
    std::istringstream in(words);
    std::uint32_t k = 0;
    if (!(in >> k))
        Fail("a present begins with its pattern's number, not \"" + words + "\"");
    std::vector<Platform::Rect> rects;
    std::string rect;
    while (in >> rect) {
        Platform::Rect r;
        char c1 = 0, c2 = 0, c3 = 0;
        std::istringstream each(rect);
        if (!(each >> r.left >> c1 >> r.top >> c2 >> r.right >> c3 >> r.bottom) || c1 != ',' || c2 != ',' ||
            c3 != ',' || each.get() != EOF)
            Fail("a rectangle is L,T,R,B, not \"" + rect + "\"");
        rects.push_back(r);
    }
    Fill(picture, k);
    Platform::Present(picture, rects);
}

void Check(int argc, char** argv)
{
    std::int32_t width = 0, height = 0;
    if (argc < 3 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        Fail("check wants the picture's size as WxH, then the presents");
    Open(width, height);
    Platform::Picture picture(width, height);
    for (int i = 3; i < argc; ++i)
        CheckPresent(picture, argv[i]);
    MAIN_THREAD_EM_ASM({ window.webPresentDone = true; });
}

} // namespace

int main(int argc, char** argv)
{
    const std::string use = argc > 1 ? argv[1] : "";
    if (use == "bench")
        Bench();
    else if (use == "check")
        Check(argc, argv);
    else
        Fail("the first argument is bench or check, not \"" + use + "\"");
    return 0;
}
