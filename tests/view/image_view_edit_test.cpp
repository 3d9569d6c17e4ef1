// Editing rectangles with the mouse: move, resize by edge and corner, the
// events raised, and when the view refuses.
#include <QTest>

#include "components/image_view.h"
#include "support/view_probe.h"
#include "view/view_fixture.h"

namespace viewtest {
namespace {

using components::kEventGraphicChanged;
using components::kEventGraphicChanging;
using imaging::ImageViewOptions;
using imaging::ViewRect;

// Gives a test a view with one grabbable rectangle and a way to drag it with synthetic mouse
// events. Start builds the view and puts the rectangle on layer 1, Drag plays a press, moves and a
// release, and the test then reads the raised events from sink and the rectangle through RectOf.
// Both switches that Start turns on, edit mode and the editable layer, are needed for a drag to
// take hold; the refusal tests turn them off again.
class EditTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    Start(1.0);
  }
  // A 64 x 40 rectangle at (20, 20) on an editable layer, in edit mode.
  void Start(double zoom) {
    // Zoom is the only option changed from its default, so a test may compare what is drawn with a
    // default ImageViewOptions.
    ImageViewOptions options;
    options.zoom = zoom;
    Make(options);
    view->show();
    // Edges are inclusive: 83 - 20 + 1 = 64 columns and 59 - 20 + 1 = 40 rows. A second Start
    // overwrites id, so tests must read it after their last Start.
    id = AddRect(20, 20, 83, 59);
    view->SetEditMode(true);
    view->SetLayerEditable(1, true);
  }
  // Positions are viewport pixels, not image pixels; the two agree at zoom 1 without scrolling,
  // but at zoom 2 image column 20 starts at 40. An empty list of steps makes a plain click.
  void Drag(QPoint from, std::initializer_list<QPoint> steps) {
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QPoint last = from;
    for (QPoint p : steps) {
      QTest::mouseMove(view->viewport(), p);
      last = p;
    }
    // The release happens where the last move ended, so it brings no new position of its own.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, last);
  }
  std::int32_t id = 0;
};

TEST_F(EditTest, MoveRaisesChangingForEachStepThenChangedOnce) {
  Drag({50, 40}, {{55, 42}, {60, 45}});
  ASSERT_EQ(sink.events.size(), 3u);
  EXPECT_EQ(sink.events[0].id, kEventGraphicChanging);
  EXPECT_EQ(sink.events[1].id, kEventGraphicChanging);
  EXPECT_EQ(sink.events[2].id, kEventGraphicChanged);
  // layer, edges (0 = move), step, graphic id, drag number
  EXPECT_EQ(sink.events[0].args, (std::array<std::int32_t, 5>{1, 0, 1, id, 1}));
  EXPECT_EQ(sink.events[1].args, (std::array<std::int32_t, 5>{1, 0, 2, id, 1}));
  EXPECT_EQ(sink.events[2].args, (std::array<std::int32_t, 5>{1, 0, 2, id, 1}));
  EXPECT_EQ(RectOf(id), (ViewRect{30, 25, 93, 64}));
  EXPECT_EQ(Probe(*view).SelectedId(), id);
}

// Reading the rectangle from inside the callback shows that the view stores the new position
// before it raises the event. A check after the drag could not tell the order.
TEST_F(EditTest, EachChangingEventSeesTheRectangleOfItsStep) {
  std::vector<ViewRect> seen;
  sink.during = [&](const RaisedEvent& e) { seen.push_back(RectOf(e.GraphicId())); };
  Drag({50, 40}, {{51, 40}, {51, 40}, {53, 41}});
  // The repeated position changes nothing and raises nothing.
  EXPECT_EQ(sink.Count(kEventGraphicChanging), 2);
  // Two changing events give the first two entries and the changed event the third. Offsets count
  // from the press at (50, 40): (1, 0) gives 21, 20 and (3, 1) gives 23, 21.
  EXPECT_EQ(seen, (std::vector<ViewRect>{{21, 20, 84, 59}, {23, 21, 86, 60}, {23, 21, 86, 60}}));
}

TEST_F(EditTest, SecondDragHasTheNextDragNumber) {
  Drag({50, 40}, {{52, 40}});
  // The first drag moved the rectangle by 2, so this press takes hold of the same point of it
  // again.
  Drag({52, 40}, {{54, 40}});
  ASSERT_EQ(sink.events.size(), 4u);
  // Each drag raises one changing and one changed event, so index 3 is the end of the second drag.
  EXPECT_EQ(sink.events[3].args[4], 2);
}

TEST_F(EditTest, ClickWithoutMovingOnlySelects) {
  Drag({50, 40}, {});
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(Probe(*view).SelectedId(), id);
  EXPECT_EQ(RectOf(id), (ViewRect{20, 20, 83, 59}));
}

struct RefusedCase {
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  bool editMode;
  bool layerEditable;
};

// Covers the three settings with at least one switch off; the fourth, both on, is what the other
// drag tests start from.
class Refused : public EditTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, NoEventAndNoChange) {
  // Overrides what Start switched on, before the press, so the drag must be refused from its
  // beginning.
  view->SetEditMode(GetParam().editMode);
  view->SetLayerEditable(1, GetParam().layerEditable);
  Drag({50, 40}, {{60, 45}, {70, 50}});
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(RectOf(id), (ViewRect{20, 20, 83, 59}));
}

// The name function makes each case's name part of the test name, so names must be unique in the
// list and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Refused,
                         ::testing::Values(RefusedCase{"EditModeOff", false, true},
                                           RefusedCase{"LayerNotEditable", true, false},
                                           RefusedCase{"Neither", false, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(EditTest, OnlyTheEditableLayerMoves) {
  // The last argument is the layer. Layer 2 is not made editable, and the press at (120, 100) is
  // far from the rectangle on layer 1, so nothing else can be grabbed by mistake.
  const std::int32_t other = AddRect(100, 80, 150, 120, 2);
  Drag({120, 100}, {{130, 110}});
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(RectOf(other), (ViewRect{100, 80, 150, 120}));
}

TEST_F(EditTest, HiddenLayerCannotBeGrabbed) {
  // Layer 1 stays editable and edit mode stays on, so visibility alone must refuse the grab.
  view->SetLayerVisible(1, false);
  Drag({50, 40}, {{60, 45}});
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(RectOf(id), (ViewRect{20, 20, 83, 59}));
}

TEST_F(EditTest, LabelsAreNeverDragged) {
  std::int32_t label = 0;
  // The label is on the editable layer 1, so it is refused for being a label and not because of
  // its layer.
  ASSERT_EQ(view->AddText(1, 120, 100, "3", &label), platform::S_OK);
  Drag({125, 105}, {{140, 120}});
  EXPECT_TRUE(sink.events.empty());
}

struct ResizeCase {
  friend void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  double zoom;
  // Mouse positions in viewport pixels, whereas result is in image pixels.
  QPoint from, to;
  // The kEdge bits expected in the event, combined with | for a corner.
  std::int32_t edges;
  ViewRect result;
};

class Resize : public EditTest, public ::testing::WithParamInterface<ResizeCase> {};

// A grabbed edge goes to the mouse and does not keep the distance at which it was grabbed: pressed
// at 16, four pixels outside, and dragged to 10, the left edge becomes 10 and not 14. Right and
// bottom edges follow the boundary after their last pixel, so a right edge dragged to 100 leaves
// 99 as the last column.
TEST_P(Resize, GrabbedEdgesLandOnWholePixels) {
  const ResizeCase c = GetParam();
  // Sets the view up again at the zoom of the case, since SetUp has already made one at zoom 1.
  Start(c.zoom);
  Drag(c.from, {c.to});
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[1].id, kEventGraphicChanged);
  EXPECT_EQ(sink.events[1].args[1], c.edges);
  EXPECT_EQ(sink.events[1].GraphicId(), id);
  EXPECT_EQ(RectOf(id), c.result);
}

// The rectangle is (20, 20)-(83, 59): screen columns 20..83 at zoom 1, 40..167 at zoom 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resize,
    ::testing::Values(
        ResizeCase{"Left", 1, {20, 40}, {10, 40}, imaging::kEdgeLeft, {10, 20, 83, 59}},
        ResizeCase{"LeftFromOutside", 1, {16, 40}, {10, 40}, imaging::kEdgeLeft, {10, 20, 83, 59}},
        ResizeCase{"Right", 1, {84, 40}, {100, 40}, imaging::kEdgeRight, {20, 20, 99, 59}},
        ResizeCase{"Top", 1, {50, 20}, {50, 10}, imaging::kEdgeTop, {20, 10, 83, 59}},
        ResizeCase{"Bottom", 1, {50, 60}, {50, 70}, imaging::kEdgeBottom, {20, 20, 83, 69}},
        ResizeCase{
            "TopLeftCorner", 1, {20, 20}, {5, 8}, imaging::kEdgeLeft | imaging::kEdgeTop, {5, 8, 83, 59}},
        ResizeCase{"BottomRightCorner",
                   1,
                   {84, 60},
                   {90, 65},
                   imaging::kEdgeRight | imaging::kEdgeBottom,
                   {20, 20, 89, 64}},
        ResizeCase{"TopRightCorner",
                   1,
                   {84, 20},
                   {90, 30},
                   imaging::kEdgeRight | imaging::kEdgeTop,
                   {20, 30, 89, 59}},
        // Past the opposite edge: one pixel is left.
        ResizeCase{"LeftPastRight", 1, {20, 40}, {150, 40}, imaging::kEdgeLeft, {83, 20, 83, 59}},
        ResizeCase{"BottomPastTop", 1, {50, 60}, {50, 2}, imaging::kEdgeBottom, {20, 20, 83, 20}},
        ResizeCase{"RightPastLeft", 1, {84, 40}, {5, 40}, imaging::kEdgeRight, {20, 20, 20, 59}},
        ResizeCase{"TopPastBottom", 1, {50, 20}, {50, 100}, imaging::kEdgeTop, {20, 59, 83, 59}},
        // At zoom 2 the mouse at 51 is image 25.5, nearest boundary 26.
        ResizeCase{"LeftAtZoom2", 2, {40, 80}, {51, 80}, imaging::kEdgeLeft, {26, 20, 83, 59}},
        // Far beyond the image (200 x 150): the edge stops on its last pixel.
        ResizeCase{"LeftFarOut", 1, {20, 40}, {-5000, 40}, imaging::kEdgeLeft, {0, 20, 83, 59}},
        ResizeCase{"BottomFarOut", 1, {50, 60}, {50, 9000}, imaging::kEdgeBottom, {20, 20, 83, 149}},
        ResizeCase{"RightFarOut", 1, {84, 40}, {9000, 40}, imaging::kEdgeRight, {20, 20, 199, 59}},
        ResizeCase{"TopFarOut", 1, {50, 20}, {50, -9000}, imaging::kEdgeTop, {20, 0, 83, 59}}),
    [](const auto& param) { return std::string(param.param.name); });

// A move keeps the size and shifts the rectangle back: 64 columns pushed far right end at 199 and
// start at 199 - 63 = 136. Only one larger than the image is cut to it. A resize cuts instead,
// also at edges that were not grabbed: dragging the top of a rectangle starting at column -40
// makes its left edge 0.
TEST_F(EditTest, DraggedRectangleStaysWhollyOnTheImage) {
  // The image is 200 x 150: every edge ends within 0..199 and 0..149.
  struct Case {
    const char* name;
    ViewRect before;
    QPoint from, to;
    ViewRect after;
  } cases[] = {
      {"MoveUpLeft", {20, 20, 83, 59}, {50, 40}, {-5000, -5000}, {0, 0, 63, 39}},
      {"MoveDownRight", {20, 20, 83, 59}, {50, 40}, {9000, 9000}, {136, 110, 199, 149}},
      {"MoveJustPastTheRight", {130, 20, 193, 59}, {150, 40}, {160, 40}, {136, 20, 199, 59}},
      {"MoveOfOneLargerThanTheImage", {-10, -10, 250, 200}, {50, 40}, {52, 41}, {0, 0, 199, 149}},
      {"MoveOfOnePartlyOutside", {-40, 20, 23, 59}, {10, 40}, {12, 40}, {0, 20, 63, 59}},
      {"RightEdgeFarLeft", {-40, 20, 23, 59}, {24, 40}, {-5000, 40}, {0, 20, 0, 59}},
      {"LeftEdgeFarRight", {150, 20, 250, 59}, {150, 40}, {9000, 40}, {199, 20, 199, 59}},
      {"BottomEdgeFarUp", {20, -30, 83, 9}, {50, 10}, {50, -5000}, {20, 0, 83, 0}},
      {"TopEdgeOfOnePartlyOutside", {-40, 20, 23, 59}, {10, 20}, {10, 10}, {0, 10, 23, 59}},
  };
  for (const Case& c : cases) {
    // Resets the one shared rectangle, so no case depends on the one before. SetRect accepts
    // rectangles reaching outside the image; it is the drag that brings them in.
    ASSERT_EQ(view->SetRect(id, c.before), platform::S_OK) << c.name;
    Drag(c.from, {c.to});
    EXPECT_EQ(RectOf(id), c.after) << c.name;
  }
}

TEST_F(EditTest, EmptyViewDoesNotHoldTheRectangle) {
  // An empty span leaves the view without an image and so without bounds. The offset (-30, -30)
  // then applies in full: 20 - 30 = -10 and 83 - 30 = 53.
  ASSERT_EQ(view->ShowPixels(components::PixelSpan{}), platform::S_OK);
  Drag({50, 40}, {{20, 10}});
  EXPECT_EQ(RectOf(id), (ViewRect{-10, -10, 53, 29}));
}

// The offset is added and each edge ends on a whole pixel: 20.4 + 3 gives 23, 83.4 + 3 gives 86,
// 20.6 gives 21 and 59.6 gives 60. The differences stay 63 and 39.
TEST_F(EditTest, FractionalRectangleMovesInWholePixelsAndKeepsItsSize) {
  ASSERT_EQ(view->SetRect(id, ViewRect{20.4, 20.6, 83.4, 59.6}), platform::S_OK);
  Drag({50, 40}, {{53, 40}});
  EXPECT_EQ(RectOf(id), (ViewRect{23, 21, 86, 60}));
}

// The edge grabbed is the one seen on the left, at 20, although it was given as the second x. The
// result has its smaller coordinates first.
TEST_F(EditTest, RectangleGivenTheWrongWayRoundComesOutTheRightWayRound) {
  ASSERT_EQ(view->SetRect(id, ViewRect{83, 59, 20, 20}), platform::S_OK);
  Drag({20, 40}, {{12, 40}});  // its left edge on screen
  EXPECT_EQ(RectOf(id), (ViewRect{12, 20, 83, 59}));
}

TEST_F(EditTest, SelectedEditableRectangleShowsHandles) {
  ASSERT_EQ(view->Select(id, true), platform::S_OK);
  const QRgb selected = Rgb(ImageViewOptions{}.selectedColor);
  // A handle of 8 pixels centred on the top-left corner reaches 4 pixels out.
  EXPECT_EQ(Render().pixel(17, 17) & 0xFFFFFF, selected & 0xFFFFFF);
  // The test does not deselect the rectangle, so the handle must depend on the layer being
  // editable as well as on the selection.
  view->SetLayerEditable(1, false);
  EXPECT_NE(Render().pixel(17, 17) & 0xFFFFFF, selected & 0xFFFFFF);
}

struct CursorCase {
  friend void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  QPoint at;
  Qt::CursorShape shape;
};

class Cursor : public EditTest, public ::testing::WithParamInterface<CursorCase> {};

// Only hovers, with no button pressed. The edge cases sit a few pixels inside or outside the
// outline, so the cursor must use a zone around each edge and not the exact line.
TEST_P(Cursor, ShowsWhatAPressWouldDo) {
  QTest::mouseMove(view->viewport(), GetParam().at);
  EXPECT_EQ(view->viewport()->cursor().shape(), GetParam().shape);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cursor,
                         ::testing::Values(CursorCase{"Inside", {50, 40}, Qt::SizeAllCursor},
                                           CursorCase{"LeftEdge", {21, 40}, Qt::SizeHorCursor},
                                           CursorCase{"RightEdge", {86, 40}, Qt::SizeHorCursor},
                                           CursorCase{"TopEdge", {50, 18}, Qt::SizeVerCursor},
                                           CursorCase{"TopLeft", {20, 20}, Qt::SizeFDiagCursor},
                                           CursorCase{"BottomRight", {83, 59}, Qt::SizeFDiagCursor},
                                           CursorCase{"TopRight", {83, 20}, Qt::SizeBDiagCursor},
                                           CursorCase{"Away", {150, 120}, Qt::ArrowCursor}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(EditTest, NoEditCursorOutsideEditMode) {
  view->SetEditMode(false);
  // The same point gives the move cursor in the Inside case above, so the arrow here is due to the
  // mode alone.
  QTest::mouseMove(view->viewport(), QPoint(50, 40));
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(EditTest, SmallRectangleMovesFromItsMiddle) {
  const std::int32_t small = AddRect(120, 100, 125, 105);  // 6 x 6 pixels
  // On so small a rectangle, full grab zones from both sides would meet and leave no place to move
  // it by. Column 123 is one of the middle two of 120..125, and the offset (7, 7) takes 120, 100
  // to 127, 107.
  Drag({123, 103}, {{130, 110}});
  ASSERT_FALSE(sink.events.empty());
  EXPECT_EQ(sink.events.back().GraphicId(), small);
  EXPECT_EQ(sink.events.back().args[1], 0);
  EXPECT_EQ(RectOf(small), (ViewRect{127, 107, 132, 112}));
}

// ---- Calls back into the view during a drag ----

TEST_F(EditTest, SinkMayMoveALabelAndReadTheRectangle) {
  std::int32_t label = 0;
  ASSERT_EQ(view->AddText(1, 25, 25, "0", &label), platform::S_OK);
  // Runs inside the mouse handling of the view, for the changing and the changed event alike, so
  // the view must allow being read and altered while it raises an event.
  sink.during = [&](const RaisedEvent& e) {
    const ViewRect r = RectOf(e.GraphicId());
    EXPECT_EQ(view->SetText(label, r.xs + 5, r.ys + 5, "0"), platform::S_OK);
    if (e.id == kEventGraphicChanged) {
      EXPECT_EQ(view->SetRect(e.GraphicId(), ViewRect{32, 20, 95, 59}), platform::S_OK);
    }
  };
  Drag({50, 40}, {{60, 40}});
  // The drag itself ended at 30..93. Finding 32..95 shows that the view writes no position of its
  // own after the changed event and the callback has the last word.
  EXPECT_EQ(RectOf(id), (ViewRect{32, 20, 95, 59}));
}

TEST_F(EditTest, RemovingTheGraphicDuringTheDragEndsItWithoutChanged) {
  sink.during = [&](const RaisedEvent& e) { EXPECT_EQ(view->Remove(e.GraphicId()), platform::S_OK); };
  Drag({50, 40}, {{55, 40}, {60, 40}});
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].id, kEventGraphicChanging);
  EXPECT_EQ(Probe(*view).GraphicCount(), 0u);
}

struct CancelCase {
  friend void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // Called between two moves of a drag, with the view and the id of the dragged rectangle.
  std::function<void(imaging::ImageViewWidget&, std::int32_t id)> cancel;
};

class Cancel : public EditTest, public ::testing::WithParamInterface<CancelCase> {};

// Sends the mouse events one by one instead of through Drag, because the cancelling call has to
// come while the button is down.
TEST_P(Cancel, EndsTheDragWithoutChanged) {
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
  QTest::mouseMove(view->viewport(), QPoint(55, 40));
  GetParam().cancel(*view, id);
  // The mouse knows nothing of the cancelling, so a move and a release still follow; the one
  // changing event counted below belongs to the move before it.
  QTest::mouseMove(view->viewport(), QPoint(60, 40));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
  EXPECT_EQ(sink.Count(kEventGraphicChanging), 1);
  EXPECT_EQ(sink.Count(kEventGraphicChanged), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cancel,
    ::testing::Values(
        CancelCase{"EditModeOff", [](imaging::ImageViewWidget& v, std::int32_t) { v.SetEditMode(false); }},
        CancelCase{"LayerNotEditable",
                   [](imaging::ImageViewWidget& v, std::int32_t) { v.SetLayerEditable(1, false); }},
        CancelCase{"LayerRemoved", [](imaging::ImageViewWidget& v, std::int32_t) { v.RemoveLayer(1); }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace viewtest
