#include "cashier/held/held_orders.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cashier/sale/entry_rules.h"
#include "cashier/sale/sale_engine.h"
#include "common/core/db/file_lock.h"
#include "common/core/logging.h"
#include "common/core/text/numbers.h"
#include "common/core/text/textfile.h"

namespace shop::till {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kLinesFormat = "tallowin-held-lines";
constexpr int kLinesVersion = 1;

std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

QString IndexPath(const QString& folder) { return folder + kHeldIndexName; }

// Two tills on one folder read, change and write the index in turn, each
// under the lock of "hlist.xml.lock" beside it; a hold takes milliseconds,
// so a lock not had within this is another till stuck, not a queue.
constexpr std::chrono::milliseconds kHeldIndexLockWait{5000};

class HeldIndexLock {
 public:
  explicit HeldIndexLock(const QString& folder)
      : lock_(IndexPath(folder).toStdString(), db::DbFileLock::Mode::Exclusive, kHeldIndexLockWait) {
    if (!lock_.held())
      qCWarning(lcTill) << (lock_.noLockFile() ? "held index lock file not opened"
                                               : "held index lock not had");
  }
  bool held() const { return lock_.held(); }
  // Why the index may not be changed now (before what did not happen), or empty.
  QString problem() const {
    if (lock_.held()) return {};
    return lock_.noLockFile() ? kHeldFolderNotWritable : kHeldIndexLocked;
  }

 private:
  db::DbFileLock lock_;
};

bool Save(const HeldSaver& save, const QString& path, std::string_view bytes) {
  return save ? save(path, bytes) : SaveFileAtomically(FsPath(path), bytes);
}

bool SaveIndex(const QString& folder, const HeldIndex& index, const HeldSaver& save) {
  return Save(save, IndexPath(folder), HeldIndexBytes(index).toStdString());
}

// The bounds of typing and of the sale engine (BoundsOfLine), for values a
// box could never have given: a file edited, damaged or planted is refused
// whole.
std::optional<double> Number(const std::string& text) {
  const std::optional<double> d = ParseDecimal(text);
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}
bool Within(const std::string& text, double lo, double hi) {
  const std::optional<double> d = Number(text);
  return d && *d >= lo && *d <= hi;
}
double Yuan(Money m) { return static_cast<double>(m.units() / Money::kScale); }
const double kMoneyBound = Yuan(kMaxMoney);
bool Price(const std::string& text) { return Within(text, 0, kMoneyBound); }
bool PriceOrNone(const std::string& text) { return text.empty() || Price(text); }
bool Amount(const std::string& text) { return Within(text, -kMoneyBound, kMoneyBound); }

// A count-card use stands for no goods: the one line whose goods id is below 0.
constexpr const char* kCountCardBarcode = "次卡消费";

// Goods ids the till's lines carry: a goods row's (never the built-in card
// fee and recharge rows, which the till's look-up never finds), or -1 on a
// count-card use.
bool GoodsIdOk(const SaleLineCellList& c, LineKind kind) {
  const std::optional<int64_t> id = ParseWholeNumber(c[kCellGoodsId]);
  if (!id) return false;
  if (*id >= 0) return true;
  return *id == -1 && kind == LineKind::Sold && c[kCellBarcode] == kCountCardBarcode;
}

std::optional<LineKind> KindOf(const std::string& text) {
  if (text == "1") return LineKind::Sold;
  if (text == "2") return LineKind::ReturnOrder;
  if (text == "3") return LineKind::ReturnCode;
  return std::nullopt;
}

// What is wrong with the values of a line, or empty.
QString LineValuesProblem(const SaleLineCellList& c, double rate) {
  const std::optional<LineKind> kind = KindOf(c[kCellLineKind]);
  if (!kind) return QStringLiteral("的行类型无效");
  const LineBounds b = BoundsOfLine(*kind);
  if (!Price(c[kCellPrice])) return QStringLiteral("的单价无效");
  if (!PriceOrNone(c[kCellPrice2])) return QStringLiteral("的会员价无效");
  if (!Within(c[kCellDiscount], 0, b.maxRate)) return QStringLiteral("的折扣无效");
  if (!std::isfinite(rate) || rate < 0 || rate > b.maxRate) return QStringLiteral("的折扣率无效");
  if (!Within(c[kCellQuantity], b.minQuantity, b.maxQuantity)) return QStringLiteral("的数量无效");
  if (!Within(c[kCellSubtotal], Yuan(b.minAmount), Yuan(b.maxAmount))) return QStringLiteral("的金额无效");
  if (!c[kCellCostprice].empty() && !Amount(c[kCellCostprice])) return QStringLiteral("的成本价无效");
  if (!Amount(c[kCellCostTotal])) return QStringLiteral("的成本金额无效");
  if (!PriceOrNone(c[kCellAddupRate])) return QStringLiteral("的积分比例无效");
  if (!GoodsIdOk(c, *kind)) return QStringLiteral("的商品编号无效");
  if (!Amount(c[kCellTicheng])) return QStringLiteral("的提成无效");
  if (!Within(c[kCellGiftUnits], 0, kMaxLineQuantity)) return QStringLiteral("的赠送数量无效");
  return {};
}

// A JSON whole number within [lo, hi], read without narrowing it first (a
// mark of 2^32 + 1 is not 1).
bool WholeWithin(const json& v, int64_t lo, int64_t hi) {
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    return hi >= 0 && u <= static_cast<uint64_t>(hi) && static_cast<int64_t>(u) >= lo;
  }
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    return i >= lo && i <= hi;
  }
  return false;
}

// The lines file, read only when it is a plain file within the size bound;
// the bound is checked again while reading, for a file that grows meanwhile.
enum class LinesRead { Ok, Missing, TooBig };
LinesRead ReadLinesFile(const QString& path, std::string* bytes) {
  std::error_code ec;
  const std::filesystem::path p = FsPath(path);
  if (!std::filesystem::is_regular_file(p, ec)) return LinesRead::Missing;
  const auto size = std::filesystem::file_size(p, ec);
  if (ec) return LinesRead::Missing;
  if (size > kHeldLinesMaxBytes) return LinesRead::TooBig;
  std::ifstream in(p, std::ios::binary);
  if (!in) return LinesRead::Missing;
  bytes->assign(kHeldLinesMaxBytes + 1, '\0');
  in.read(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  if (in.bad()) return LinesRead::Missing;
  bytes->resize(static_cast<size_t>(in.gcount()));
  return bytes->size() > kHeldLinesMaxBytes ? LinesRead::TooBig : LinesRead::Ok;
}

// The newest entry with the number, or -1.
int NewestEntry(const HeldIndex& index, const QString& no) {
  for (int i = static_cast<int>(index.items.size()) - 1; i >= 0; --i)
    if (index.items[i].no == no) return i;
  return -1;
}

}  // namespace

bool IsHeldNumber(const QString& no) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{11}$"));
  return digits.match(no).hasMatch();
}

QString HeldLinesPath(const QString& folder, const QString& no) {
  return folder + no + QStringLiteral(".txt");
}

HeldIndex ReadHeldIndex(const QString& folder) {
  HeldIndex index;
  const auto broken = [&index](const QString& why) {
    index.state = HeldIndex::State::Broken;
    index.error = why;
    index.items.clear();
    return index;
  };
  QFile f(IndexPath(folder));
  if (!f.exists()) return index;
  // The bound before a byte is read: an index no till could have written
  // must not hold the window for seconds.
  if (f.size() > static_cast<qint64>(kHeldIndexMaxBytes)) {
    qCWarning(lcTill) << "held index too big:" << f.size() << "bytes";
    return broken(QStringLiteral("文件过大"));
  }
  if (!f.open(QIODevice::ReadOnly)) {
    qCWarning(lcTill) << "held index not opened:" << f.errorString();
    return broken(QStringLiteral("文件无法打开"));
  }
  // Read within the bound again, for a file that grows meanwhile.
  const QByteArray bytes = f.read(static_cast<qint64>(kHeldIndexMaxBytes) + 1);
  if (bytes.size() > static_cast<qsizetype>(kHeldIndexMaxBytes)) return broken(QStringLiteral("文件过大"));
  QXmlStreamReader xml(bytes);
  int depth = 0;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      if (depth == 1) {
        index.rootName = xml.name().toString();
      } else if (depth == 2 && xml.name() == QLatin1String("item")) {
        if (index.items.size() >= kHeldIndexMaxItems) {
          qCWarning(lcTill) << "held index has more than" << kHeldIndexMaxItems << "items";
          return broken(QStringLiteral("挂单超过%1笔").arg(kHeldIndexMaxItems));
        }
        const QXmlStreamAttributes a = xml.attributes();
        HeldHeader h;
        h.no = a.value("no").toString();
        h.date = a.value("date").toString();
        h.sum = a.value("sum").toString();
        h.by = a.value("by").toString();
        h.card_id = a.value("card_id").toString();
        h.jifen = a.value("jifen").toString();
        h.zhekou = a.value("zhekou").toString();
        h.ismember = a.value("ismember").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        bool ok = false;
        const qlonglong id = a.value("sales_id").toLongLong(&ok);
        h.sales_id = ok ? id : -1;
        h.sales_no = a.value("sales_no").toString();
        const qlonglong uses = a.value("cika").toLongLong(&ok);
        h.cika = ok && uses > 0 ? uses : 0;
        index.items.push_back(std::move(h));
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    }
  }
  if (xml.hasError() || index.rootName.isEmpty()) {
    // The parser's own text is English: the log keeps it, the cashier is told where.
    if (xml.hasError()) qCWarning(lcTill) << "held index not read:" << xml.errorString();
    return broken(xml.hasError()
                      ? QStringLiteral("第%1行第%2列格式有误").arg(xml.lineNumber()).arg(xml.columnNumber())
                      : QStringLiteral("没有根元素"));
  }
  index.state = HeldIndex::State::Ok;
  return index;
}

QByteArray HeldIndexBytes(const HeldIndex& index) {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement(index.rootName.isEmpty() ? QStringLiteral("hlist") : index.rootName);
  for (const HeldHeader& h : index.items) {
    xml.writeStartElement(QStringLiteral("item"));
    xml.writeAttribute(QStringLiteral("no"), h.no);
    xml.writeAttribute(QStringLiteral("date"), h.date);
    xml.writeAttribute(QStringLiteral("sum"), h.sum);
    xml.writeAttribute(QStringLiteral("by"), h.by);
    xml.writeAttribute(QStringLiteral("card_id"), h.card_id);
    xml.writeAttribute(QStringLiteral("jifen"), h.jifen);
    xml.writeAttribute(QStringLiteral("zhekou"), h.zhekou);
    xml.writeAttribute(QStringLiteral("ismember"),
                       h.ismember ? QStringLiteral("true") : QStringLiteral("false"));
    xml.writeAttribute(QStringLiteral("sales_id"), QString::number(h.sales_id));
    xml.writeAttribute(QStringLiteral("sales_no"), h.sales_no);
    if (h.cika > 0) xml.writeAttribute(QStringLiteral("cika"), QString::number(h.cika));
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  return bytes;
}

std::string HeldLinesBytes(const std::vector<SaleLine>& lines, const std::vector<QString>& columns) {
  json doc;
  doc["format"] = kLinesFormat;
  doc["version"] = kLinesVersion;
  json cols = json::array();
  for (const QString& c : columns) cols.push_back(c.toStdString());
  doc["columns"] = cols;
  json rows = json::array();
  for (const SaleLine& l : lines) {
    json row;
    const SaleLineCellList cells = SaleLineCells(l);
    row["cells"] = json(std::vector<std::string>(cells.begin(), cells.end()));
    row["lineMark"] = l.lineMark;
    row["rate"] = l.rate;
    row["memberPrice"] = MemberPriceText(l.memberPrice);
    row["returnOf"] = l.returnOf;
    rows.push_back(std::move(row));
  }
  doc["lines"] = rows;
  return doc.dump(1);
}

namespace {

std::optional<std::vector<SaleLine>> ReadHeldLinesDocument(const std::string& bytes, QString* error) {
  const auto fail = [&](const QString& why) -> std::optional<std::vector<SaleLine>> {
    if (error) *error = why;
    return std::nullopt;
  };
  const json doc = json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail(QStringLiteral("不是挂单文件"));
  const auto format = doc.find("format");
  if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != kLinesFormat)
    return fail(QStringLiteral("不是挂单文件"));
  const auto version = doc.find("version");
  if (version == doc.end() || !WholeWithin(*version, kLinesVersion, kLinesVersion))
    return fail(QStringLiteral("挂单文件的版本不支持"));
  const auto rows = doc.find("lines");
  if (rows == doc.end() || !rows->is_array()) return fail(QStringLiteral("缺少商品行"));
  if (rows->size() > kHeldLinesMaxLines) return fail(QStringLiteral("商品行过多"));
  std::vector<SaleLine> lines;
  int n = 0;
  for (const json& row : *rows) {
    ++n;
    const QString where = QStringLiteral("第%1行").arg(n);
    if (!row.is_object()) return fail(where + QStringLiteral("不完整"));
    const auto cellsAt = row.find("cells");
    if (cellsAt == row.end() || !cellsAt->is_array() ||
        cellsAt->size() != static_cast<size_t>(kSaleLineCells))
      return fail(where + QStringLiteral("不完整"));
    SaleLineCellList cells;
    for (int i = 0; i < kSaleLineCells; ++i) {
      const json& cell = (*cellsAt)[static_cast<size_t>(i)];
      if (!cell.is_string()) return fail(where + QStringLiteral("不完整"));
      cells[i] = cell.get<std::string>();
    }
    const json mark = row.value("lineMark", json());
    if (!WholeWithin(mark, kMarkPlain, kMarkSpecial)) return fail(where + QStringLiteral("的标记无效"));
    const json rate = row.value("rate", json());
    if (!rate.is_number()) return fail(where + QStringLiteral("的折扣率无效"));
    const json memberPrice = row.value("memberPrice", json());
    const json returnOf = row.value("returnOf", json());
    if (!memberPrice.is_string() || !returnOf.is_string()) return fail(where + QStringLiteral("不完整"));
    if (const QString why = LineValuesProblem(cells, rate.get<double>()); !why.isEmpty())
      return fail(where + why);
    if (!PriceOrNone(memberPrice.get<std::string>())) return fail(where + QStringLiteral("的会员价无效"));
    try {
      SaleLine l = SaleLineFromCells(cells, static_cast<int>(mark.get<int64_t>()), rate.get<double>(),
                                     memberPrice.get<std::string>());
      l.returnOf = returnOf.get<std::string>();
      lines.push_back(std::move(l));
    } catch (const SaleError& e) {
      // The values were checked above: this would be a fault of ours.
      qCWarning(lcTill) << "held line not read:" << e.what();
      return fail(where + QStringLiteral("无法读取"));
    }
  }
  return lines;
}

}  // namespace

std::optional<std::vector<SaleLine>> ParseHeldLines(const std::string& bytes, QString* error) {
  // Whatever the bytes are, the answer is the lines or a reason: nothing
  // a file holds may throw out of the reader.
  try {
    return ReadHeldLinesDocument(bytes, error);
  } catch (const std::exception& e) {
    qCWarning(lcTill) << "held lines not read:" << e.what();
  }
  if (error) *error = QStringLiteral("不是挂单文件");
  return std::nullopt;
}

QString FreeHeldNumber(const QString& folder, const HeldIndex& index, const QDateTime& now) {
  QDateTime t = now;
  // A day of seconds is far more than a till can hold; past it the number is
  // taken as it is and the hold refuses to overwrite below.
  for (int i = 0; i < 86400; ++i, t = t.addSecs(1)) {
    const QString no = t.toString(QStringLiteral("yyMMddhhmmss")).right(11);
    if (NewestEntry(index, no) < 0 && !QFile::exists(HeldLinesPath(folder, no))) return no;
  }
  return t.toString(QStringLiteral("yyMMddhhmmss")).right(11);
}

HoldResult HoldSale(const QString& folder, HeldHeader header, const std::vector<SaleLine>& lines,
                    const std::vector<QString>& columns, const QDateTime& now, const HeldSaver& save) {
  HoldResult r;
  // From the free number to the saved index: another till's hold meanwhile
  // would take the same number or save over this entry.
  const HeldIndexLock lock(folder);
  if (!lock.held()) {
    r.message = lock.problem() + QStringLiteral("，未挂单");
    return r;
  }
  HeldIndex index = ReadHeldIndex(folder);
  if (index.state == HeldIndex::State::Broken) {
    qCWarning(lcTill) << "held index unreadable:" << index.error;
    r.message = kHeldIndexBroken + index.error;
    return r;
  }
  // One more entry would make an index that no longer reads.
  if (index.items.size() >= kHeldIndexMaxItems) {
    qCWarning(lcTill) << "held index full";
    r.message = kHeldIndexFull;
    return r;
  }
  header.no = FreeHeldNumber(folder, index, now);
  header.date = now.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
  const QString linesPath = HeldLinesPath(folder, header.no);
  if (QFile::exists(linesPath) || !Save(save, linesPath, HeldLinesBytes(lines, columns))) {
    qCWarning(lcTill) << "held lines not saved:" << linesPath;
    r.message = kHeldLinesNotSaved;
    return r;
  }
  index.items.push_back(header);
  if (!SaveIndex(folder, index, save)) {
    qCWarning(lcTill) << "held index not saved";
    QFile::remove(linesPath);
    r.message = kHeldIndexNotSaved;
    return r;
  }
  r.ok = true;
  r.no = header.no;
  return r;
}

namespace {

// The held sale's entry and lines, read and checked; nothing is changed.
struct HeldRead {
  QString message;  // empty when it can be taken back
  HeldIndex index;
  int at = -1;
  std::vector<SaleLine> lines;
};

HeldRead ReadHeldSale(const QString& folder, const QString& no, const HeldLinesCheck& check) {
  HeldRead r;
  r.index = ReadHeldIndex(folder);
  if (r.index.state == HeldIndex::State::Broken) {
    r.message = kHeldIndexUnreadable;
    return r;
  }
  r.at = NewestEntry(r.index, no);
  if (r.at < 0) {
    r.message = kHeldNotFound;
    return r;
  }
  // A number that is not ours never becomes a path.
  if (!IsHeldNumber(no)) {
    r.message = kHeldLinesMissing;
    return r;
  }
  std::string bytes;
  switch (ReadLinesFile(HeldLinesPath(folder, no), &bytes)) {
    case LinesRead::Missing:
      r.message = kHeldLinesMissing;
      return r;
    case LinesRead::TooBig:
      qCWarning(lcTill) << "held lines file too big:" << no;
      r.message = kHeldLinesBroken + QStringLiteral("文件过大");
      return r;
    case LinesRead::Ok:
      break;
  }
  QString why;
  std::optional<std::vector<SaleLine>> lines = ParseHeldLines(bytes, &why);
  if (lines && check) why = check(*lines);
  if (!lines || !why.isEmpty()) {
    qCWarning(lcTill) << "held lines unreadable:" << no << why;
    r.message = kHeldLinesBroken + why;
    return r;
  }
  r.lines = std::move(*lines);
  return r;
}

}  // namespace

HeldLinesCheck RecountOnScratchSale(SaleEngine& engine, const QDateTime& now) {
  return [&engine, now](const std::vector<SaleLine>& lines) -> QString {
    Sale scratch;
    scratch.lines = lines;
    try {
      // Only whether it refuses matters here; the notice text is the sale's own.
      (void)engine.Recount(scratch, now);
    } catch (const SaleRefused& e) {
      // One of the engine's own bound texts.
      return QString::fromUtf8(e.what());
    } catch (const SaleError& e) {
      qCWarning(lcTill) << "held lines do not recount:" << e.what();
      return QStringLiteral("金额无法计算");
    }
    return {};
  };
}

QString CheckHeldSale(const QString& folder, const QString& no, const HeldLinesCheck& check) {
  return ReadHeldSale(folder, no, check).message;
}

TakeResult TakeHeldSale(const QString& folder, const QString& no, const HeldSaver& save,
                        const HeldLinesCheck& check) {
  TakeResult r;
  const HeldIndexLock lock(folder);
  if (!lock.held()) {
    r.message = lock.problem() + QStringLiteral("，未取单");
    return r;
  }
  HeldRead read = ReadHeldSale(folder, no, check);
  if (!read.message.isEmpty()) {
    r.message = read.message;
    return r;
  }
  HeldIndex& index = read.index;
  r.header = index.items[read.at];
  index.items.erase(index.items.begin() + read.at);
  if (!SaveIndex(folder, index, save)) {
    qCWarning(lcTill) << "held index not saved on recall";
    r.message = kHeldRecallNotSaved;
    return r;
  }
  r.lines = std::move(read.lines);
  r.ok = true;
  return r;
}

void RemoveHeldLines(const QString& folder, const QString& no) {
  if (!IsHeldNumber(no)) return;
  const QString path = HeldLinesPath(folder, no);
  if (QFile::exists(path) && !QFile::remove(path)) qCWarning(lcTill) << "held lines not removed:" << path;
}

bool DeleteHeldSale(const QString& folder, const QString& no, QString* message, const HeldSaver& save) {
  const HeldIndexLock lock(folder);
  if (!lock.held()) {
    if (message) *message = lock.problem() + QStringLiteral("，未删除");
    return false;
  }
  HeldIndex index = ReadHeldIndex(folder);
  if (index.state == HeldIndex::State::Broken) {
    if (message) *message = kHeldIndexUnreadable;
    return false;
  }
  const int at = NewestEntry(index, no);
  if (at < 0) return true;  // gone already
  index.items.erase(index.items.begin() + at);
  if (!SaveIndex(folder, index, save)) {
    qCWarning(lcTill) << "held index not saved on delete";
    if (message) *message = kHeldDeleteNotSaved;
    return false;
  }
  RemoveHeldLines(folder, no);
  return true;
}

namespace {

bool IsHeldLinesName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[0-9]{11}\\.txt$"));
  return re.match(name).hasMatch();
}

// The temporaries SaveFileAtomically makes for the index and lines files.
bool IsHeldTemporaryName(const QString& name) {
  static const QRegularExpression re(
      QStringLiteral("^\\.(hlist\\.xml|[0-9]{11}\\.txt)\\.[0-9a-f]{8}\\.tmp$"));
  return re.match(name).hasMatch();
}

bool ReadsAsHeldLines(const QString& path) {
  std::string bytes;
  if (ReadLinesFile(path, &bytes) != LinesRead::Ok) return false;
  QString why;
  return ParseHeldLines(bytes, &why).has_value();
}

}  // namespace

HeldLitter RemoveHeldLitter(const QString& folder, const QDateTime& now) {
  HeldLitter out;
  // Under the index's lock a hold of another till has both its lines file
  // and its entry, or neither.
  const HeldIndexLock lock(folder);
  if (!lock.held()) {
    qCWarning(lcTill) << "held litter not looked for: the index is in use";
    return out;
  }
  const HeldIndex index = ReadHeldIndex(folder);
  // Without an index that reads, no lines file can be told an orphan.
  const bool linesToo = index.state != HeldIndex::State::Broken;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(FsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statEc;
    // A plain file of this folder only: never through a link.
    const std::filesystem::file_status st = it->symlink_status(statEc);
    if (statEc || !std::filesystem::is_regular_file(st)) continue;
    const QString name = QString::fromStdString(it->path().filename().string());
    const bool temporary = IsHeldTemporaryName(name);
    const bool lines =
        !temporary && linesToo && IsHeldLinesName(name) && NewestEntry(index, name.left(11)) < 0;
    if (!temporary && !lines) continue;
    const QString path = folder + name;
    const QDateTime changed = QFileInfo(path).lastModified();
    if (!changed.isValid() || changed.secsTo(now) < kHeldLitterMinAgeSecs) continue;
    if (lines && !ReadsAsHeldLines(path)) {
      // Eleven digits and ".txt" is also the name of an owner's own list of
      // phone numbers; what does not read as held lines is not the till's
      // to remove, and stays as it is.
      out.kept << name;
      qCInfo(lcTill).noquote() << "file named like held lines but not held lines, left as it is:" << name;
      continue;
    }
    if (!QFile::remove(path)) {
      qCWarning(lcTill).noquote() << "held litter not removed:" << name;
      continue;
    }
    out.removed << name;
    qCInfo(lcTill).noquote() << (lines ? "held lines file without an index entry removed:"
                                       : "held temporary removed:")
                             << name;
  }
  if (ec)
    qCWarning(lcTill).noquote() << "held litter not looked for:" << QString::fromStdString(ec.message());
  return out;
}

}  // namespace shop::till
