// newshop: writes an installed dat.db into a program folder.
//   newshop [--sample] [--old-layout] [--force] <folder or path of dat.db>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <QDirIterator>
#include <QFile>

#include "common/db/connection.h"
#include "common/db/schema.h"

int main(int argc, char** argv) {
  shop::db::InstallOptions opts;
  std::string target;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--sample")) opts.sample = true;
    else if (!std::strcmp(argv[i], "--old-layout")) opts.oldLayoutOnly = true;
    else if (!std::strcmp(argv[i], "--force")) opts.overwrite = true;
    else if (argv[i][0] == '-') {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    } else target = argv[i];
  }
  if (target.empty()) {
    std::fprintf(stderr, "usage: newshop [--sample] [--old-layout] [--force] <folder|dat.db>\n");
    return 2;
  }
  std::filesystem::path p(target);
  if (std::filesystem::is_directory(p)) p /= "dat.db";
  // The programs back the database up into this folder beside it.
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path() / "数据库备份", ec);
  try {
    shop::db::CreateInstalledDatabase(p.string(), opts);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "newshop: %s\n", e.what());
    return 1;
  }
  // The report templates the statistics read; a template already there is
  // the shop's own and stays.
  const QString folder = QString::fromStdString(p.parent_path().string());
  for (QDirIterator it(QStringLiteral(":/reports")); it.hasNext();) {
    const QString src = it.next();
    const QString dst = folder + QLatin1Char('/') + it.fileName();
    if (QFile::exists(dst)) continue;
    if (!QFile::copy(src, dst)) {
      std::fprintf(stderr, "newshop: cannot write %s\n", dst.toLocal8Bit().constData());
      return 1;
    }
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  }
  std::printf("%s\n", p.string().c_str());
  return 0;
}
