#pragma once
// Held sales of the till: the index hlist.xml in the program folder (one
// "item" per held sale with the sale's header values) and one lines file per
// sale, named after its hold number. Holding and taking back are each all or
// nothing: a held sale is never lost and never comes back twice. Nothing of
// a held sale is in the database.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cashier/sale/sale_line.h"

namespace shop::till {

inline const QString kHeldIndexName = QStringLiteral("hlist.xml");

// The header values of a held sale, as its "item" carries them.
struct HeldHeader {
  QString no;       // hold number, 11 digits
  QString date;     // "yyyy-MM-dd hh:mm"
  QString sum;      // the sale total as shown
  QString by;       // the cashier
  QString card_id;  // empty without member
  QString jifen;    // the points box
  QString zhekou;   // the discount-rate box
  bool ismember = false;
  int64_t sales_id = -1;  // -1 none
  QString sales_no;       // the salesperson code box
  // The uses of a count card the sale takes ("cika", only on such a sale; 0
  // none, as in an index written before it was kept).
  int64_t cika = 0;

  bool operator==(const HeldHeader&) const = default;
};

struct HeldIndex {
  enum class State { Ok, Missing, Broken };
  State state = State::Missing;
  QString error;                  // why a broken index did not read
  QString rootName;               // the document element's name, kept when saving
  std::vector<HeldHeader> items;  // in holding order
};

// The bounds of the index, far beyond what a till holds: a bigger file is
// refused before it is read, more items while it is read.
inline constexpr size_t kHeldIndexMaxBytes = 1024 * 1024;
inline constexpr size_t kHeldIndexMaxItems = 1000;

// Reads hlist.xml of the folder (a folder path ends with "/"). Past a bound
// the index is Broken, its error says which.
HeldIndex ReadHeldIndex(const QString& folder);
// The index as XML bytes (the ten attributes in their fixed order).
QByteArray HeldIndexBytes(const HeldIndex& index);
// A number that can name a lines file: exactly 11 digits.
bool IsHeldNumber(const QString& no);
QString HeldLinesPath(const QString& folder, const QString& no);

// The lines file: our own versioned format carrying every cell of each line
// with its mark, rate, member price and return link, and the list's columns.
std::string HeldLinesBytes(const std::vector<SaleLine>& lines, const std::vector<QString>& columns);
// None, with the reason in `error`, for bytes that are not such a file.
std::optional<std::vector<SaleLine>> ParseHeldLines(const std::string& bytes, QString* error);

// The hold number for `now`: the last 11 characters of "yyMMddhhmmss",
// moved on one second while an entry of the index or a lines file has it.
QString FreeHeldNumber(const QString& folder, const HeldIndex& index, const QDateTime& now);

// Saves a file of the folder atomically; empty: SaveFileAtomically. Tests
// pass one that fails at a chosen file.
using HeldSaver = std::function<bool(const QString& path, std::string_view bytes)>;

struct [[nodiscard]] HoldResult {
  bool ok = false;
  QString message;  // why nothing was held
  QString no;
};
// Writes the lines file, then the index with the new entry last. `header`
// gets its number and date here. On any failure nothing of it remains.
[[nodiscard]] HoldResult HoldSale(const QString& folder, HeldHeader header,
                                  const std::vector<SaleLine>& lines, const std::vector<QString>& columns,
                                  const QDateTime& now, const HeldSaver& save = {});

struct [[nodiscard]] TakeResult {
  bool ok = false;
  QString message;
  HeldHeader header;
  std::vector<SaleLine> lines;
};
// The bounds of a lines file: checked before it is read whole.
inline constexpr size_t kHeldLinesMaxBytes = 1024 * 1024;
inline constexpr size_t kHeldLinesMaxLines = 2000;

// A check of the lines as a sale (the till recounts them on a scratch sale):
// empty when they can be taken back, else the reason.
using HeldLinesCheck = std::function<QString(const std::vector<SaleLine>&)>;

class SaleEngine;
// The lines recounted on a scratch sale by the till's engine at `now`: the
// reason when the recount refuses them (a bound), else empty. A database
// error is not the file's fault and is thrown.
HeldLinesCheck RecountOnScratchSale(SaleEngine& engine, const QDateTime& now);

// Reads and checks the lines file of the newest entry with that number (its
// size, its shape, each value within the bounds of typing, then `check`),
// then removes the entry from the index. The lines file stays until the
// caller has shown the sale (RemoveHeldLines); on any failure nothing has
// changed. A file that fails gives kHeldLinesBroken and the reason.
[[nodiscard]] TakeResult TakeHeldSale(const QString& folder, const QString& no, const HeldSaver& save = {},
                                      const HeldLinesCheck& check = {});
// The same reading and checks, changing nothing: the message TakeHeldSale
// would give, or empty.
[[nodiscard]] QString CheckHeldSale(const QString& folder, const QString& no,
                                    const HeldLinesCheck& check = {});
void RemoveHeldLines(const QString& folder, const QString& no);

// Removes the newest entry with that number and its lines file. False (and
// the message) when the index could not be read or saved: the entry stays.
[[nodiscard]] bool DeleteHeldSale(const QString& folder, const QString& no, QString* message,
                                  const HeldSaver& save = {});

// What the till's start cleared away of held sales a crash left behind.
struct HeldLitter {
  QStringList removed;  // file names, lines files and temporaries
  QStringList kept;     // files named like lines files that did not read as held lines: left alone
};
// Files changed more recently than this are left: another till on the same
// folder may be between the lines file and the index of a hold.
inline constexpr int kHeldLitterMinAgeSecs = 600;
// At the till's start, under the index's lock: removes from the folder the
// lines files that read as held lines and that no entry of a readable index
// names (none while the index does not read), and the temporaries the
// till's own atomic writes of them leave (".hlist.xml.<8 hex>.tmp",
// ".<number>.txt.<8 hex>.tmp"). A file named like a lines file that does
// not read as one is never removed. Nothing else of the folder, nothing in
// another folder, nothing through a link.
HeldLitter RemoveHeldLitter(const QString& folder, const QDateTime& now);

inline const QString kHeldIndexBroken = QStringLiteral("挂单列表文件hlist.xml无法读取，未挂单：");
inline const QString kHeldLinesNotSaved = QStringLiteral("挂单文件保存失败，未挂单");
inline const QString kHeldIndexNotSaved = QStringLiteral("挂单列表保存失败，未挂单");
inline const QString kHeldIndexFull =
    QStringLiteral("挂单已满%1笔，请先取单或删除，未挂单").arg(kHeldIndexMaxItems);
inline const QString kHeldNotFound = QStringLiteral("找不到此挂单");
inline const QString kHeldLinesMissing = QStringLiteral("找不到此挂单的商品文件，未取单");
inline const QString kHeldLinesBroken = QStringLiteral("此挂单的商品文件已损坏，未取单：");
inline const QString kHeldRecallNotSaved = QStringLiteral("挂单列表保存失败，未取单");
inline const QString kHeldDeleteNotSaved = QStringLiteral("挂单列表保存失败，未删除");
inline const QString kHeldIndexUnreadable = QStringLiteral("挂单列表文件hlist.xml无法读取");
// Followed by what did not happen ("，未挂单").
inline const QString kHeldIndexLocked = QStringLiteral("挂单列表正被另一台收银台使用");
inline const QString kHeldFolderNotWritable = QStringLiteral("程序文件夹无法写入");

}  // namespace shop::till
