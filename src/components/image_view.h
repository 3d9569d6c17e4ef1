#pragma once

#include <cstdint>

#include "base/component.h"
#include "base/counted_string.h"
#include "components/geometry.h"
#include "components/image_buffer.h"
#include "components/video_contract.h"

namespace components {

// Event numbers of the view, as they reach the dialog's routing table
// through the platform's event sink of the hosted control.
inline constexpr std::int32_t kEventGraphicChanging = 1;
// The edge values below add up for a corner: dragging the top-left one gives 1 + 2 = 3, the
// bottom-right one 4 + 8 = 12.
inline constexpr std::int32_t kEventGraphicChanged = 2;
// The second argument of both events names the edges a drag moves (left 1,
// top 2, right 4, bottom 8); this value means the whole graphic was moved.
inline constexpr std::int32_t kDragMovesWhole = 0;

// The image display control hosted as control 1000.
class IImageView : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IImageView";
  virtual platform::Status raw_ShowImage(IImageBuffer* buffer) = 0;
  virtual platform::Status raw_GetZoom(double* zoom) = 0;
  virtual platform::Status raw_SetZoom(double zoom) = 0;
  virtual platform::Status raw_SetAScope(std::int32_t on) = 0;
  virtual platform::Status raw_SetDisplayOption(std::int32_t option, std::int32_t value) = 0;
  // The five overlay style settings, written in this order before the WOI
  // graphics are added: (16, 16), (16, 0), 0, 1, 255.
  virtual platform::Status raw_SetLabelFont(std::int32_t pixelHeight, std::int32_t minBoxWidth) = 0;
  virtual platform::Status raw_SetHandleStyle(std::int32_t size, std::int32_t shape) = 0;
  virtual platform::Status raw_SetLineStyle(std::int32_t style) = 0;
  virtual platform::Status raw_SetLineWidth(std::int32_t width) = 0;
  virtual platform::Status raw_SetOverlayOpacity(std::int32_t alpha) = 0;
  virtual platform::Status raw_SetEditMode(std::int32_t on) = 0;
  // Works on a whole layer; the WOI list turns its layer off here before it adds the graphics.
  virtual platform::Status raw_SetLayerEditable(std::int32_t layer, std::int32_t on) = 0;
  // Hides (0) or shows again (1) every graphic of a layer; hidden graphics
  // keep their ids and places and cannot be grabbed.
  virtual platform::Status raw_SetLayerVisible(std::int32_t layer, std::int32_t on) = 0;
  // Ids start at 1, which leaves 0 free for the dialog's tables to mean that no graphic was added.
  virtual platform::Status raw_AddRectGraphic(IRectObj* rect, std::int32_t layer, std::int32_t* id) = 0;
  // The layer comes first here, but after the rectangle in raw_AddRectGraphic.
  virtual platform::Status raw_AddTextGraphic(std::int32_t layer, IPointObj* point,
                                              const platform::CountedString& text, std::int32_t* id) = 0;
  // Position and text are set together, so moving a label means passing its text again.
  virtual platform::Status raw_SetTextGraphic(std::int32_t id, IPointObj* point,
                                              const platform::CountedString& text) = 0;
  virtual platform::Status raw_SelectGraphic(std::int32_t id, std::int32_t select) = 0;
  // Fills the caller's rectangle object, whereas raw_SetGraphicRect takes the edges from it.
  virtual platform::Status raw_GetGraphicRect(std::int32_t id, IRectObj* rect) = 0;
  virtual platform::Status raw_SetGraphicRect(std::int32_t id, IRectObj* rect) = 0;
  // Answers E_INVALIDARG for an id the view does not know; clearing the WOI list counts that as
  // already removed.
  virtual platform::Status raw_RemoveGraphic(std::int32_t id) = 0;
  // Reports no ids, so a caller that has stored ids of this layer must reset them itself.
  virtual platform::Status raw_RemoveLayerGraphics(std::int32_t layer) = 0;

  void ShowImage(IImageBuffer* buffer) { platform::Check(raw_ShowImage(buffer)); }
  double GetZoom() {
    double v = 0;
    platform::Check(raw_GetZoom(&v));
    return v;
  }
  void SetZoom(double zoom) { platform::Check(raw_SetZoom(zoom)); }
  void SetAScope(std::int32_t on) { platform::Check(raw_SetAScope(on)); }
  void SetDisplayOption(std::int32_t option, std::int32_t value) {
    platform::Check(raw_SetDisplayOption(option, value));
  }
  // Height first, then the minimum box width. Both are plain integers, so swapped arguments would
  // still compile.
  void SetLabelFont(std::int32_t h, std::int32_t w) { platform::Check(raw_SetLabelFont(h, w)); }
  void SetHandleStyle(std::int32_t size, std::int32_t shape) {
    platform::Check(raw_SetHandleStyle(size, shape));
  }
  void SetLineStyle(std::int32_t style) { platform::Check(raw_SetLineStyle(style)); }
  void SetLineWidth(std::int32_t width) { platform::Check(raw_SetLineWidth(width)); }
  void SetOverlayOpacity(std::int32_t alpha) { platform::Check(raw_SetOverlayOpacity(alpha)); }
  void SetEditMode(std::int32_t on) { platform::Check(raw_SetEditMode(on)); }
  void SetLayerEditable(std::int32_t layer, std::int32_t on) {
    platform::Check(raw_SetLayerEditable(layer, on));
  }
  void SetLayerVisible(std::int32_t layer, std::int32_t on) {
    platform::Check(raw_SetLayerVisible(layer, on));
  }
  // The caller must keep the returned id: FindWoiNumber searches the stored ones to get from a
  // graphic back to its window number.
  std::int32_t AddRectGraphic(IRectObj* rect, std::int32_t layer) {
    std::int32_t id = 0;
    platform::Check(raw_AddRectGraphic(rect, layer, &id));
    return id;
  }
  std::int32_t AddTextGraphic(std::int32_t layer, IPointObj* point, const platform::CountedString& text) {
    std::int32_t id = 0;
    platform::Check(raw_AddTextGraphic(layer, point, text, &id));
    return id;
  }
  // The id stays the same, so the dialog's label table needs no update when a window moves.
  void SetTextGraphic(std::int32_t id, IPointObj* point, const platform::CountedString& text) {
    platform::Check(raw_SetTextGraphic(id, point, text));
  }
  void SelectGraphic(std::int32_t id, std::int32_t select) { platform::Check(raw_SelectGraphic(id, select)); }
  // The rectangle object must exist before the call, since the result is written into it and not
  // returned.
  void GetGraphicRect(std::int32_t id, IRectObj* rect) { platform::Check(raw_GetGraphicRect(id, rect)); }
  void SetGraphicRect(std::int32_t id, IRectObj* rect) { platform::Check(raw_SetGraphicRect(id, rect)); }
  // Here an unknown id reaches platform::Check as a failure. Code that may remove a graphic twice
  // needs raw_RemoveGraphic, as the WOI list does.
  void RemoveGraphic(std::int32_t id) { platform::Check(raw_RemoveGraphic(id)); }
  void RemoveLayerGraphics(std::int32_t layer) { platform::Check(raw_RemoveLayerGraphics(layer)); }

 protected:
  // Protected for the same reason as in the other interfaces: the view is released by its holders,
  // not deleted through this type.
  ~IImageView() = default;
};

}  // namespace components
