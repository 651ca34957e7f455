#pragma once
// Showing a text file for printing: the optional print-form plug-in of the
// program folder (its file name is the build setting PrintFormLib; it exports
// OpenPrintForm, which takes the file's full path as UTF-16), else our own
// preview of the text through the print preview dialog.
#include <QString>
#include <functional>

namespace shop::platform {

// The preview used when there is no plug-in (tests record it instead).
using TextPreview = std::function<void(const QString& textFile)>;
void SetTextPreview(TextPreview preview);  // empty: the print preview dialog

// The plug-in's path in the program folder ("lib<name>.so").
QString PrintFormLibraryPath(const QString& appPath);

enum class PrintFormShown { Plugin, Preview };
// Loads the plug-in, calls OpenPrintForm with the path and unloads it; a
// missing file, one that does not load or lacks the export falls back to
// the preview.
PrintFormShown ShowExternalPrintForm(const QString& appPath, const QString& textFile);

}  // namespace shop::platform
