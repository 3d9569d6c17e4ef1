#pragma once

#include <QPointer>
#include <cstdint>
#include <span>
#include <vector>

#include "components/image_view.h"
#include "components/view_info.h"
#include "platform/event_source.h"
#include "platform/hosted_control.h"
#include "view/image_view_widget.h"

namespace imaging {

// The view's component object: answers IImageView, IViewInfo and IEventSource for the
// widget it was made with. The widget belongs to the dialog's window and may
// go first; the object then fails every operation with E_UNEXPECTED.
class ImageView final
    : public platform::ComponentBase<components::IImageView, components::IViewInfo, platform::IEventSource> {
 public:
  explicit ImageView(ImageViewWidget* widget);

  platform::Status raw_ShowImage(components::IImageBuffer* buffer) override;
  platform::Status raw_GetZoom(double* zoom) override;
  platform::Status raw_SetZoom(double zoom) override;
  platform::Status raw_SetAScope(std::int32_t on) override;
  platform::Status raw_SetDisplayOption(std::int32_t option, std::int32_t value) override;
  platform::Status raw_SetLabelFont(std::int32_t pixelHeight, std::int32_t minBoxWidth) override;
  platform::Status raw_SetHandleStyle(std::int32_t size, std::int32_t shape) override;
  platform::Status raw_SetLineStyle(std::int32_t style) override;
  platform::Status raw_SetLineWidth(std::int32_t width) override;
  platform::Status raw_SetOverlayOpacity(std::int32_t alpha) override;
  platform::Status raw_SetEditMode(std::int32_t on) override;
  platform::Status raw_SetLayerEditable(std::int32_t layer, std::int32_t on) override;
  platform::Status raw_SetLayerVisible(std::int32_t layer, std::int32_t on) override;
  platform::Status raw_AddRectGraphic(components::IRectObj* rect, std::int32_t layer,
                                      std::int32_t* id) override;
  platform::Status raw_AddTextGraphic(std::int32_t layer, components::IPointObj* point,
                                      const platform::CountedString& text, std::int32_t* id) override;
  platform::Status raw_SetTextGraphic(std::int32_t id, components::IPointObj* point,
                                      const platform::CountedString& text) override;
  platform::Status raw_SelectGraphic(std::int32_t id, std::int32_t select) override;
  platform::Status raw_GetGraphicRect(std::int32_t id, components::IRectObj* rect) override;
  platform::Status raw_SetGraphicRect(std::int32_t id, components::IRectObj* rect) override;
  platform::Status raw_RemoveGraphic(std::int32_t id) override;
  platform::Status raw_RemoveLayerGraphics(std::int32_t layer) override;

  platform::Status raw_SetInfoLine(std::int32_t on) override;
  platform::Status raw_SetHistogram(std::int32_t on) override;
  platform::Status raw_SetFreeRun(std::int32_t periodMs) override;
  platform::Status raw_SetSettingsFile(const platform::CountedString& path) override;
  platform::Status raw_SetInfoText(std::int32_t key, const platform::CountedString& text) override;
  platform::Status raw_ZoomAt(double zoom, std::int32_t x, std::int32_t y) override;

  platform::Status raw_Advise(platform::IEventSink* sink) override;
  platform::Status raw_Unadvise(platform::IEventSink* sink) override;

 private:
  ~ImageView() override;
  void Fire(std::int32_t eventId, const std::array<std::int32_t, 5>& args);

  QPointer<ImageViewWidget> widget_;
  std::vector<platform::IEventSink*> sinks_;
};

// The hosted control factory of components::kImageViewControlKind: builds the
// widget inside `parent` from the initial property data.
platform::Status CreateImageViewControl(QWidget* parent, std::span<const std::uint8_t> initData,
                                        platform::HostedControl* out);

}  // namespace imaging
