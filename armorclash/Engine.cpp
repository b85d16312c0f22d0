// The wire-frame engine: figure stores, matrices, projection and the erase-then-draw renderer.
#include "Engine.h"

#include "gamekit/graph.h"

#include <cassert>
#include <cmath>

namespace Engine {
namespace {

struct State {
    // Game thread only, like everything here.
    std::array<Fig3D, FIGURES> bollen3D{};
    std::array<Fig2D, FIGURES> bollen2D{};
    std::array<Fig3D, FIGURES> tank3D{};
    std::array<Fig2D, FIGURES> tank2D{};
    pt3D kijkerpunt{};
    pt3D angle{};
    Matrix TransformatieMatrix{};
    pt3D middelpunt{}; // Scratch centre handed from Bol and Tank to their builders.
};
State g;

// Far images (a point just in front of the eye plane) can exceed any pixel; the kit clips lines
// analytically, so only the conversion itself needs a bound.
constexpr float PIXEL_LIMIT = 1.0e9f;

std::size_t Slot(std::uint32_t idnmbr)
{
    assert(idnmbr >= 1 && idnmbr <= FIGURES);
    return idnmbr - 1;
}

std::int32_t ToPixel(float v)
{
    return static_cast<std::int32_t>(std::fmin(v, PIXEL_LIMIT));
}

std::uint32_t ToColour(float colour)
{
    if (!(colour > 0.0f))
        return 0;
    return static_cast<std::uint32_t>(std::fmin(colour, 65535.0f));
}

Matrix Rotation(float angle, std::uint32_t As)
{
    assert(As >= 1 && As <= 3);
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    Matrix r = UnitMatrix();
    switch (As) {
    case 1:
        r[1][1] = cs, r[1][2] = -sn, r[2][1] = sn, r[2][2] = cs;
        break;
    case 2:
        r[0][0] = cs, r[0][2] = -sn, r[2][0] = sn, r[2][2] = cs;
        break;
    default:
        r[0][0] = cs, r[0][1] = -sn, r[1][0] = sn, r[1][1] = cs;
        break;
    }
    return r;
}

pt3D Apply(const Matrix& m, const pt3D& p)
{
    pt3D out{};
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = m[k][0] * p[0] + m[k][1] * p[1] + m[k][2] * p[2];
    return out;
}

pt2D Pt3D2DRot(const pt3D& thePt, const pt3D& offset, const Matrix& theMatrix, float d)
{
    const pt3D rel{thePt[0] - offset[0], thePt[1] - offset[1], thePt[2] - offset[2]};
    return Pt3D2D(Apply(theMatrix, rel), d);
}

void ConvertRotFig(const Fig3D& tempFig3D, const Matrix& transfMatrix, const pt3D& offset, Fig2D& tempFig2D)
{
    for (std::size_t h = 0; h < 2; ++h)
        for (std::size_t i = 0; i < 8; ++i)
            for (std::size_t j = 0; j < 8; ++j)
                tempFig2D[h][i][j] = Pt3D2DRot(tempFig3D[h][i][j], offset, transfMatrix, PROJECTION_DISTANCE);
}

void DisplaceFig(const pt3D& offset, Fig3D& TempArray3D)
{
    for (auto& half : TempArray3D)
        for (auto& line : half)
            for (auto& p : line)
                for (std::size_t k = 0; k < 3; ++k)
                    p[k] += offset[k];
}

void RotFig(float angle, std::uint32_t As, Fig3D& TempArray3D)
{
    const Matrix r = Rotation(angle, As);
    for (auto& half : TempArray3D)
        for (auto& line : half)
            for (auto& p : line)
                p = Apply(r, p);
}

void SpBol(std::uint32_t idnmbr, const pt3D& midd, float R)
{
    Fig3D& fig = g.bollen3D[Slot(idnmbr)];
    // 3.14 and 6.28 rather than pi: the rings stop just short of the bottom pole.
    const auto point = [&](float a, float b) {
        return pt3D{midd[0] + R * std::sin(a) * std::cos(b), midd[1] + R * std::sin(a) * std::sin(b),
                    midd[2] + R * std::cos(a)};
    };
    for (std::size_t i = 1; i <= 8; ++i)
        for (std::size_t j = 1; j <= 8; ++j) {
            const float fi = static_cast<float>(i) / 8.0f;
            const float fj = static_cast<float>(j) / 8.0f;
            fig[0][i - 1][j - 1] = point(fi * 3.14f, fj * 6.28f); // Latitude rings.
            fig[1][i - 1][j - 1] = point(fj * 3.14f, fi * 6.28f); // Meridians.
        }
}

struct Offset {
    float x, y, z;
};

void SpTank(std::uint32_t idnmbr, const pt3D& punt)
{
    using Line = std::array<Offset, 8>;
    // Quadrilaterals at one height repeat their fourth corner up to the eighth point.
    const auto flat = [](float z, Offset a, Offset b, Offset c, Offset d) {
        a.z = b.z = c.z = d.z = z;
        return Line{a, b, c, d, d, d, d, d};
    };
    const std::array<Line, 7> shape = {
        flat(-25.0f, {-50, -100, 0}, {50, -100, 0}, {50, 100, 0}, {-50, 100, 0}),
        flat(0.0f, {-70, -120, 0}, {70, -120, 0}, {70, 120, 0}, {-70, 120, 0}),
        flat(12.5f, {-40, -90, 0}, {40, -90, 0}, {40, 90, 0}, {-40, 90, 0}),
        Line{{{0, 0, 25},
              {0, 150, 25},
              {5, 150, 18.75f},
              {5, 0, 18.75f},
              {-5, 0, 18.75f},
              {-5, 150, 18.75f},
              {0, 150, 25},
              {5, 150, 18.75f}}},
        flat(25.0f, {-40, -100, 0}, {40, -100, 0}, {40, 0, 0}, {-40, 0, 0}),
        Line{{{-50, -100, -25},
              {-70, -120, 0},
              {-40, -90, 12.5f},
              {-40, -100, 25},
              {40, -100, 25},
              {40, -90, 12.5f},
              {70, -120, 0},
              {50, -100, -25}}},
        Line{{{50, 100, -25},
              {70, 120, 0},
              {40, 90, 12.5f},
              {40, 0, 25},
              {-40, 0, 25},
              {-40, 90, 12.5f},
              {-70, 120, 0},
              {-50, 100, -25}}},
    };
    Fig3D& fig = g.tank3D[Slot(idnmbr)];
    for (std::size_t i = 0; i < shape.size(); ++i)
        for (std::size_t j = 0; j < 8; ++j)
            fig[0][i][j] = {punt[0] + shape[i][j].x, punt[1] + shape[i][j].y, punt[2] + shape[i][j].z};
    // The rest sits on one hull corner, adding only zero-length segments.
    const pt3D corner{punt[0] - 70.0f, punt[1] + 120.0f, punt[2]};
    fig[0][7].fill(corner);
    for (auto& line : fig[1])
        line.fill(corner);
}

bool OnScreen(const pt2D& p)
{
    return p[0] > 0.0f && p[1] > 0.0f;
}

void Segment(const pt2D& a, const pt2D& b, std::uint32_t colour)
{
    if (!OnScreen(a) || !OnScreen(b))
        return;
    const std::int32_t x1 = ToPixel(a[0]), y1 = ToPixel(a[1]), x2 = ToPixel(b[0]), y2 = ToPixel(b[1]);
    // The kit's line sets no pixel when its ends are equal; such segments (the tank's filler points,
    // far spheres) are not worth a drawing command.
    if (x1 != x2 || y1 != y2)
        Graph::Line(x1, y1, x2, y2, colour);
}

void Lines(const Fig2D& image, std::uint32_t colour)
{
    for (std::size_t h = 0; h < 2; ++h)
        for (const auto& line : image[h]) {
            for (std::size_t j = 0; j + 1 < 8; ++j)
                Segment(line[j], line[j + 1], colour);
            if (h == 0)
                Segment(line[7], line[0], colour);
        }
}

void DrawFig(const Fig3D& TempArray3D, Fig2D& TempArray2D, float Color)
{
    Lines(TempArray2D, 0);
    g.TransformatieMatrix = ViewMatrix();
    ConvertRotFig(TempArray3D, g.TransformatieMatrix, g.kijkerpunt, TempArray2D);
    Lines(TempArray2D, ToColour(Color));
}

} // namespace

Matrix UnitMatrix()
{
    Matrix m{};
    for (std::size_t k = 0; k < 3; ++k)
        m[k][k] = 1.0f;
    return m;
}

void MultMatrix(const Matrix& first, Matrix& last)
{
    Matrix product{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            product[r][c] = first[r][0] * last[0][c] + first[r][1] * last[1][c] + first[r][2] * last[2][c];
    last = product;
}

void RotMatrix(float angle, std::uint32_t As, Matrix& theMatrix)
{
    MultMatrix(Rotation(angle, As), theMatrix);
}

pt2D Pt3D2D(const pt3D& pt1, float d)
{
    if (!(pt1[1] > 0.0f))
        return {0.0f, 0.0f};
    return {pt1[0] * d / pt1[1] + CENTRE_X, CENTRE_Y - pt1[2] * d / pt1[1]};
}

Matrix ViewMatrix()
{
    Matrix m = UnitMatrix();
    RotMatrix(g.angle[0], 1, m);
    RotMatrix(g.angle[1], 2, m);
    RotMatrix(g.angle[2], 3, m);
    return m;
}

void Kijker(float ptx, float pty, float ptz, float anglex, float angley, float anglez)
{
    g.kijkerpunt = {ptx, pty, ptz};
    g.angle = {anglex, angley, anglez};
}

void Bol(float middelptx, float middelpty, float middelptz, float straal, std::uint32_t idnmbr)
{
    g.middelpunt = {middelptx, middelpty, middelptz};
    SpBol(idnmbr, g.middelpunt, straal);
}

void DrawBol(std::uint32_t idnmbr, float Color)
{
    const std::size_t s = Slot(idnmbr);
    DrawFig(g.bollen3D[s], g.bollen2D[s], Color);
}

void Tank(float middelptx, float middelpty, float middelptz, std::uint32_t idnmbr)
{
    g.middelpunt = {middelptx, middelpty, middelptz};
    SpTank(idnmbr, g.middelpunt);
}

void DrawTank(std::uint32_t idnmbr, float Color)
{
    const std::size_t s = Slot(idnmbr);
    DrawFig(g.tank3D[s], g.tank2D[s], Color);
}

void DisplaceTank(float x, float y, float z, std::uint32_t idnmbr)
{
    DisplaceFig({x, y, z}, g.tank3D[Slot(idnmbr)]);
}

void RotTank(float angle, std::uint32_t As, float ptx, float pty, float ptz, std::uint32_t idnmbr)
{
    DisplaceTank(-ptx, -pty, -ptz, idnmbr);
    RotFig(angle, As, g.tank3D[Slot(idnmbr)]);
    DisplaceTank(ptx, pty, ptz, idnmbr);
}

const Fig3D& SphereFigure(std::uint32_t idnmbr)
{
    return g.bollen3D[Slot(idnmbr)];
}
const Fig2D& SphereImage(std::uint32_t idnmbr)
{
    return g.bollen2D[Slot(idnmbr)];
}
const Fig3D& TankFigure(std::uint32_t idnmbr)
{
    return g.tank3D[Slot(idnmbr)];
}
const Fig2D& TankImage(std::uint32_t idnmbr)
{
    return g.tank2D[Slot(idnmbr)];
}

void ResetForTesting()
{
    g = State{};
}

} // namespace Engine
