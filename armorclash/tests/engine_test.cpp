// The wire-frame engine: matrices, projection, figures and the erase-then-draw renderer.
#include "Engine.h"

#include "armorclash_testing.h"
#include "gamekit/graph.h"
#include "gamekit/internal/graph_testing.h"
#include "gamekit/internal/picture.h"
#include "gamekit/tests/testing_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using ArmorTesting::BLACK;
using ArmorTesting::YELLOW;
using Engine::Matrix;
using Engine::pt2D;
using Engine::pt3D;
using Kit::Testing::CountOf;

constexpr float HALF_PI = std::numbers::pi_v<float> / 2;
constexpr float EPS = 1e-4f;

pt3D Apply(const Matrix& m, const pt3D& p)
{
    pt3D out{};
    for (std::size_t k = 0; k < 3; ++k)
        out[k] = m[k][0] * p[0] + m[k][1] * p[1] + m[k][2] * p[2];
    return out;
}

void ExpectNear(const pt3D& actual, const pt3D& expected)
{
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], EPS) << "coordinate " << k;
}

struct RotationCase {
    std::uint32_t axis;
    float angle;
    pt3D in;
    pt3D out;
};
constexpr RotationCase ROTATIONS[] = {
    {1, HALF_PI, {0, 1, 0}, {0, 0, 1}}, // About x: forward turns up.
    {1, HALF_PI, {0, 0, 1}, {0, -1, 0}},
    {2, HALF_PI, {1, 0, 0}, {0, 0, 1}}, // About y, with its sine below the diagonal.
    {2, HALF_PI, {0, 0, 1}, {-1, 0, 0}},
    {3, HALF_PI, {1, 0, 0}, {0, 1, 0}}, // About z: right turns forward.
    {3, HALF_PI, {0, 1, 0}, {-1, 0, 0}},
    {3, 0.0f, {2, 3, 4}, {2, 3, 4}},
};

TEST(EngineMatrix, RotationAboutEachAxis)
{
    for (const auto& c : ROTATIONS) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " angle " << c.angle);
        Matrix m = Engine::UnitMatrix();
        Engine::RotMatrix(c.angle, c.axis, m);
        ExpectNear(Apply(m, c.in), c.out);
    }
}

TEST(EngineMatrix, MultMatrixPutsTheFirstOnTheLeft)
{
    const Matrix first = {{{1, 2, 0}, {0, 1, 0}, {0, 0, 1}}};
    Matrix last = {{{1, 0, 0}, {3, 1, 0}, {0, 0, 1}}};
    Engine::MultMatrix(first, last);
    // first x last = ((7, 2, 0), (3, 1, 0), (0, 0, 1)); last x first would be ((1, 2, 0), (3, 7, 0), ...).
    const Matrix expected = {{{7, 2, 0}, {3, 1, 0}, {0, 0, 1}}};
    EXPECT_EQ(last, expected);
}

TEST(EngineMatrix, ViewRotationsApplyXThenYThenZ)
{
    // Forward turned up by x stays up under z; the other order would give (-1, 0, 0).
    Engine::ResetForTesting();
    Engine::Kijker(0, 0, 0, HALF_PI, 0, HALF_PI);
    ExpectNear(Apply(Engine::ViewMatrix(), {0, 1, 0}), {0, 0, 1});
    // y after x: right stays right under x, then y turns it up.
    Engine::Kijker(0, 0, 0, HALF_PI, HALF_PI, 0);
    ExpectNear(Apply(Engine::ViewMatrix(), {1, 0, 0}), {0, 0, 1});
    // A point at bearing a images straight ahead when the view's z angle is a.
    Engine::Kijker(0, 0, 0, 0, 0, 0.7f);
    ExpectNear(Apply(Engine::ViewMatrix(), {std::sin(0.7f), std::cos(0.7f), 0}), {0, 1, 0});
}

TEST(EngineMatrix, RotTankTurnsTheGunAboutItsCentre)
{
    for (const float theta : {0.0f, 0.4f, -1.2f, 3.0f}) {
        SCOPED_TRACE(theta);
        Engine::ResetForTesting();
        Engine::Tank(500, -300, 0, 3);
        Engine::RotTank(theta, 3, 500, -300, 0, 3);
        // The barrel runs from the centre (point 1) to its tip (point 2) of polyline 4.
        const auto& barrel = Engine::TankFigure(3)[0][3];
        const float dx = barrel[1][0] - barrel[0][0];
        const float dy = barrel[1][1] - barrel[0][1];
        EXPECT_NEAR(dx, -150 * std::sin(theta), 1e-2);
        EXPECT_NEAR(dy, 150 * std::cos(theta), 1e-2);
        EXPECT_NEAR(barrel[0][0], 500, 1e-3);
        EXPECT_NEAR(barrel[0][1], -300, 1e-3);
        EXPECT_NEAR(barrel[1][2], 25, 1e-3);
    }
}

struct ProjectionCase {
    pt3D point;
    pt2D image;
};
constexpr ProjectionCase PROJECTIONS[] = {
    {{100, 1000, 50}, {400, 250}}, // In front: x to the right, z upwards on the screen.
    {{-200, 500, -100}, {-100, 500}}, {{0, 2000, 0}, {300, 300}}, // Straight ahead: the projection centre.
    {{100, 0, 50}, {0, 0}},                                       // On the eye plane.
    {{100, -1e-6f, 50}, {0, 0}},                                  // Just behind it.
    {{100, -500, 50}, {0, 0}},
};

TEST(EngineProjection, PointsInFrontOnAndBehindTheEyePlane)
{
    for (const auto& c : PROJECTIONS) {
        SCOPED_TRACE(testing::Message() << c.point[0] << ", " << c.point[1] << ", " << c.point[2]);
        const pt2D image = Engine::Pt3D2D(c.point, Engine::PROJECTION_DISTANCE);
        EXPECT_NEAR(image[0], c.image[0], EPS);
        EXPECT_NEAR(image[1], c.image[1], EPS);
    }
}

TEST(EngineFigures, SphereRingsAndMeridiansLieOnTheSphere)
{
    Engine::ResetForTesting();
    Engine::Bol(10, 20, 30, 5, 20);
    const auto& sphere = Engine::SphereFigure(20);
    for (const auto& half : sphere)
        for (const auto& line : half)
            for (const auto& p : line)
                EXPECT_NEAR(std::hypot(p[0] - 10, p[1] - 20, p[2] - 30), 5, EPS);
    // Ring 8 and every meridian's last point sit just above the bottom pole, at a = 3.14.
    EXPECT_NEAR(sphere[0][7][0][2], 30 + 5 * std::cos(3.14f), EPS);
    EXPECT_NEAR(sphere[1][2][7][2], 30 + 5 * std::cos(3.14f), EPS);
}

class EngineDrawing : public ArmorTesting::WindowTest {};

TEST_F(EngineDrawing, FigureBehindTheViewerDrawsAndErasesNothing)
{
    // A grey ground shows any line drawn, black ones included.
    Graph::Rectangle(0, 0, 1051, 451, 7, true);
    const Platform::Picture before = Kit::GraphTesting::CopyPicture();
    Engine::Kijker(0, 0, 0, 0, 0, 0);
    Engine::Bol(0, -500, 0, 10, 1);
    Engine::Tank(0, -800, 0, 2);
    Engine::DrawBol(1, 15);
    Engine::DrawTank(2, 15);
    Engine::DrawBol(1, 0);
    Engine::DrawTank(2, 0);
    EXPECT_TRUE(Kit::SamePixels(before, Kit::GraphTesting::CopyPicture()));
}

TEST_F(EngineDrawing, SegmentTouchingTheEyePlaneIsSkipped)
{
    // Centred 100 ahead, the tank's hull bottom starts exactly on the eye plane (offset y -100).
    Engine::Kijker(0, 0, 0, 0, 0, 0);
    Engine::Tank(0, 100, 0, 1);
    Engine::DrawTank(1, 15);
    const auto& hullBottom = Engine::TankImage(1)[0][0];
    EXPECT_EQ(hullBottom[0], (pt2D{0, 0}));
    EXPECT_EQ(hullBottom[1], (pt2D{0, 0}));
    const Platform::Picture picture = Kit::GraphTesting::CopyPicture();
    // The far edge of the hull bottom is drawn; the edges leaving the plane would start at (0, 0).
    EXPECT_GT(CountOf(Kit::Testing::Crop(picture, {540, 400, 560, 450}), YELLOW), 0u);
    EXPECT_EQ(CountOf(Kit::Testing::Crop(picture, {0, 0, 100, 100}), YELLOW), 0u);
}

TEST_F(EngineDrawing, DrawingInColourZeroThenInAColourRedrawsFully)
{
    Engine::Kijker(0, 0, 0, 0, 0, 0);
    Engine::Tank(0, 1500, 0, 4);
    Engine::DrawTank(4, 15);
    const Platform::Picture drawn = Kit::GraphTesting::CopyPicture();
    ASSERT_GT(CountOf(drawn, YELLOW), 200u);

    Engine::DrawTank(4, 0);
    EXPECT_EQ(CountOf(Kit::GraphTesting::CopyPicture(), YELLOW), 0u);

    Engine::DrawTank(4, 15);
    EXPECT_TRUE(Kit::SamePixels(drawn, Kit::GraphTesting::CopyPicture()));
}

TEST_F(EngineDrawing, RedrawErasesTheOldImageOnly)
{
    Engine::Kijker(0, 0, 0, 0, 0, 0);
    Engine::Bol(200, 900, 0, 10, 7); // Another figure, which must stay.
    Engine::DrawBol(7, 15);
    Engine::Tank(-300, 1500, 0, 1);
    Engine::DrawTank(1, 15);
    Engine::Tank(300, 2500, 0, 1);
    Engine::DrawTank(1, 15);
    const Platform::Picture moved = Kit::GraphTesting::CopyPicture();

    // The same scene drawn fresh: the sphere and the tank at its second place only.
    Graph::ClearScreen(0);
    Engine::ResetForTesting();
    Engine::Kijker(0, 0, 0, 0, 0, 0);
    Engine::Bol(200, 900, 0, 10, 7);
    Engine::DrawBol(7, 15);
    Engine::Tank(300, 2500, 0, 1);
    Engine::DrawTank(1, 15);
    EXPECT_TRUE(Kit::SamePixels(moved, Kit::GraphTesting::CopyPicture()));
}

} // namespace
