/*
 * Decodes PNG bytes with a gdk-pixbuf loader and copies the pixels into an Icon packed at four
 * bytes per pixel. A failure to load, a failure to finish loading, or an image that is not 8-bit
 * RGB with three or four channels gives no icon.
 */
#include "platform/webview/icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "platform/webview/glib_handles.hpp"

namespace lt::webview {

std::optional<Icon> decode_png_icon(std::span<const unsigned char> png) {
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::nullopt;
  GErrorPtr error;
  // A failed write still closes the loader, and that error is discarded. Closing also fails on an
  // incomplete image, so its result is checked separately.
  if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), error.out())) {
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    return std::nullopt;
  }
  if (!gdk_pixbuf_loader_close(loader.get(), error.out())) return std::nullopt;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB)
    return std::nullopt;
  int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return std::nullopt;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  Icon icon;
  icon.width = static_cast<uint32_t>(width);
  icon.height = static_cast<uint32_t>(height);
  icon.rgba.resize(size_t{icon.width} * icon.height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows are found by rowstride, which may be wider than width times channels. For example,
      // x=2 with 3 channels starts at byte 6 of its row.
      const guchar* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * channels;
      uint8_t* q = icon.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
      // A 3-channel source has no alpha byte, so each pixel becomes fully opaque.
      q[3] = alpha ? p[3] : 255;
    }
  }
  return icon;
}

}  // namespace lt::webview
