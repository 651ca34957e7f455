#pragma once
// A WeChat head picture as the member row keeps it: the downloaded picture
// drawn stretched into a 32 x 32 bitmap, stored in BMP form. One unit for
// both programs.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>

namespace shop::ui {

inline constexpr int kHeadPictureSize = 32;
// Pictures beyond this size are not taken.
inline constexpr std::size_t kHeadPictureMaxBytes = 2u * 1024 * 1024;

// The 32 x 32 BMP of a picture file's bytes (JPEG, or any form the image
// readers know); none when the bytes are no picture.
std::optional<QByteArray> HeadPictureBmp(const QByteArray& pictureBytes);

struct HeadPicture {
  std::optional<QByteArray> bmp;  // none: no address was given
  QString error;                  // not empty: the download or the picture failed
  bool ok() const { return error.isEmpty(); }
};
// Downloads the address and makes its head picture. An empty address is no
// picture and no error.
HeadPicture DownloadHeadPicture(const std::string& url);

}  // namespace shop::ui
