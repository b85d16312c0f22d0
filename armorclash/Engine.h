#pragma once
// The tank battle's wire-frame engine: two stores of 20 figures (spheres and tanks), each kept as 3D
// points and as the screen image it was last drawn with, one viewer, and an erase-then-draw renderer
// that draws every figure as lines in one colour. Game thread only.
//
// Coordinates: x to the right, y forward (depth), z up; angles in radians. A bearing a points along
// (sin a, cos a). Arrays are 0-based here: index 0 of a point is x, index 0 of a figure its first half.
// Figure ids run from 1 to 20; another id is a caller error.
#include <array>
#include <cstdint>

namespace Engine {

using pt3D = std::array<float, 3>;
using pt2D = std::array<float, 2>;
// [half][polyline][point]: the polylines of the first half are closed, those of the second open.
using Fig3D = std::array<std::array<std::array<pt3D, 8>, 8>, 2>;
using Fig2D = std::array<std::array<std::array<pt2D, 8>, 8>, 2>;
using Matrix = std::array<std::array<float, 3>, 3>; // [row][column]

constexpr std::uint32_t FIGURES = 20;
constexpr float PROJECTION_DISTANCE = 1000.0f;
constexpr float CENTRE_X = 300.0f;
constexpr float CENTRE_Y = 300.0f;

// The viewer: eye point and the view angles about x, y and z.
void Kijker(float ptx, float pty, float ptz, float anglex, float angley, float anglez);
// Rebuilds sphere idnmbr around the centre with radius straal (points only; nothing is drawn).
void Bol(float middelptx, float middelpty, float middelptz, float straal, std::uint32_t idnmbr);
// Erases the sphere's last image and draws its current one in palette colour TRUNC(Color).
void DrawBol(std::uint32_t idnmbr, float Color);
// Rebuilds tank idnmbr centred on the point, its gun along +y (points only).
void Tank(float middelptx, float middelpty, float middelptz, std::uint32_t idnmbr);
void DrawTank(std::uint32_t idnmbr, float Color);
void DisplaceTank(float x, float y, float z, std::uint32_t idnmbr);
// Rotates tank idnmbr by angle about axis As (1 x, 2 y, 3 z) through the point (ptx, pty, ptz).
void RotTank(float angle, std::uint32_t As, float ptx, float pty, float ptz, std::uint32_t idnmbr);

// Building blocks of the above, exported for their tests.
Matrix UnitMatrix();
// last := first x last.
void MultMatrix(const Matrix& first, Matrix& last);
// theMatrix := R(As, angle) x theMatrix.
void RotMatrix(float angle, std::uint32_t As, Matrix& theMatrix);
// Perspective image of a point in view coordinates; (0, 0) on or behind the eye plane (y <= 0).
pt2D Pt3D2D(const pt3D& pt1, float d);
// The view matrix the renderer uses: Rz(angle z) x Ry(angle y) x Rx(angle x).
Matrix ViewMatrix();

const Fig3D& SphereFigure(std::uint32_t idnmbr);
const Fig2D& SphereImage(std::uint32_t idnmbr);
const Fig3D& TankFigure(std::uint32_t idnmbr);
const Fig2D& TankImage(std::uint32_t idnmbr);

// Every figure and its image back to zero, the viewer to the origin (tests and benchmarks).
void ResetForTesting();

} // namespace Engine
