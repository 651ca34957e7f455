/*
 * Builds and reads the web API's SMS requests and sends one template to many numbers.
 * ParseTemplates and VarParamOf turn the list reply into templates with their placeholder names.
 * PreviewText and ParmOf fill those placeholders, for the preview and for the "parm" field, and
 * ParseAccount reads the remain reply. SendNumbers cleans up the number box, and SendAll posts a
 * SendBody for each number through the caller's post function, sorting each one by
 * ClassifySendReply. BulkReport turns the resulting lists into the closing message.
 */
#include "common/services/messaging/sms_bulk.h"

#include <QRegularExpression>
#include <QSet>

#include "common/core/net/request_form.h"

namespace shop::bo::bulk {

namespace {
// Joins the parm values; ParmOf refuses any value that contains it.
const QString kSeparator = QStringLiteral("|&|");
}

QString VarParamOf(const QString& content) {
  // The pattern is non-greedy and, with default options, stays within one line, so
  // "[name]余额[balance]" gives two matches and VarParamOf returns "name,balance".
  static const QRegularExpression placeholder(QStringLiteral("\\[(.*?)\\]"));
  QStringList names;
  for (auto it = placeholder.globalMatch(content); it.hasNext();) {
    QString m = it.next().captured(0);
    // Every bracket inside the match is removed, not only the outer pair.
    names << m.remove(u'[').remove(u']');
  }
  return names.join(QLatin1Char(','));
}

std::vector<SmsTemplate> ParseTemplates(const std::string& reply) {
  std::vector<SmsTemplate> out;
  // A failed reply, an unparsable one, or one without a "rows" array each yield an empty list.
  if (!ReplySucceeded(reply)) return out;
  const auto r = ParseReply(reply);
  if (!r) return out;
  const auto rows = r->find("rows");
  if (rows == r->end() || !rows->is_array()) return out;
  for (const ApiJson& row : *rows) {
    // Rows that are not objects are skipped, so the result can be shorter than the reply's array.
    if (!row.is_object()) continue;
    SmsTemplate t;
    t.id = QString::fromStdString(ReplyField(row, "template_id"));
    t.value = QString::fromStdString(ReplyField(row, "content"));
    t.varParam = VarParamOf(t.value);
    out.push_back(std::move(t));
  }
  return out;
}

QString PreviewText(const QString& content, const QStringList& names, const QStringList& values) {
  QString out = content;
  // Names and values pair up by index, and the shorter list sets the count. An empty value leaves
  // its "[name]" visible, and every occurrence of a filled placeholder is replaced.
  for (int i = 0; i < names.size() && i < values.size(); ++i)
    if (!values[i].isEmpty()) out.replace(QStringLiteral("[") + names[i] + QStringLiteral("]"), values[i]);
  return out;
}

std::optional<std::string> ParmOf(const QStringList& values) {
  // Values beyond kValueRows are dropped and missing ones are padded with empty text, so {"a","b"}
  // gives "a|&|b|&||&||&|".
  QStringList five = values.mid(0, kValueRows);
  while (five.size() < kValueRows) five << QString();
  for (const QString& v : five)
    if (v.contains(kSeparator)) return std::nullopt;
  return five.join(kSeparator).toStdString();
}

QString AccountPlaceholder(const QString& shopId, const QString& shopName) {
  return QStringList{QStringLiteral("店铺ID:") + shopId, QStringLiteral("店铺名称:") + shopName,
                     QStringLiteral("短信充值总金额:￥xxx"), QStringLiteral("短信剩余条数:xxx条"),
                     QStringLiteral("短信已发送条数:xxx条")}
      .join(QLatin1Char('\n'));
}

std::optional<Account> ParseAccount(const QString& shopId, const QString& shopName,
                                    const std::string& reply) {
  if (!ReplySucceeded(reply)) return std::nullopt;
  const auto r = ParseReply(reply);
  if (!r) return std::nullopt;
  auto field = [&](const char* key) { return QString::fromStdString(ReplyField(*r, key)); };
  Account a;
  a.text = QStringList{QStringLiteral("店铺ID:") + shopId, QStringLiteral("店铺名称:") + shopName,
                       QStringLiteral("短信充值总金额:￥") + field("total_price"),
                       QStringLiteral("短信剩余条数:") + field("remain_number") + QStringLiteral("条"),
                       QStringLiteral("短信已发送条数:") + field("send_number") + QStringLiteral("条")}
               .join(QLatin1Char('\n'));
  bool ok = false;
  // remain falls back to 0 when remain_number is not an integer, while the text still shows the
  // reply's field as it came.
  const int remain = field("remain_number").toInt(&ok);
  a.remain = ok ? remain : 0;
  return a;
}

QStringList SendNumbers(const QString& numberBox) {
  QStringList out;
  QSet<QString> seen;
  // Any of the three line-break styles splits the box. Trimming happens before the duplicate test,
  // so " 138" and "138" count once.
  for (const QString& line : numberBox.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
    const QString n = line.trimmed();
    if (n.isEmpty() || seen.contains(n)) continue;
    seen.insert(n);
    out << n;
  }
  return out;
}

std::string SendBody(const QString& shopId, const QString& tel, const QString& templateId,
                     const std::string& parm) {
  ApiJson body = NewRequest(shopId.toStdString());
  body["tel"] = tel.toStdString();
  body["template_id"] = templateId.toStdString();
  body["parm"] = parm;
  return RequestBody(body);
}

SendOutcome ClassifySendReply(const std::string& reply) {
  if (reply.empty()) return SendOutcome::NoAnswer;
  // A reply containing "false" is a refusal even when it would also pass ReplySucceeded.
  if (ReplyContainsFalse(reply) || !ReplySucceeded(reply)) return SendOutcome::Refused;
  return SendOutcome::Sent;
}

BulkResult SendAll(const QStringList& numbers, const QString& shopId, const QString& templateId,
                   const std::string& parm, const std::function<std::string(const std::string&)>& post,
                   const std::function<bool()>& stop, const std::function<void(int, int)>& step) {
  BulkResult r;
  const int total = static_cast<int>(numbers.size());
  for (int i = 0; i < total; ++i) {
    // stop is asked before each post, so a number that was already posted is never listed as
    // unsent.
    if (stop && stop()) {
      r.unsent = numbers.mid(i);
      break;
    }
    const std::string reply = post(SendBody(shopId, numbers[i], templateId, parm));
    switch (ClassifySendReply(reply)) {
      case SendOutcome::Sent:
        r.sent << numbers[i];
        break;
      case SendOutcome::Refused:
        r.refused << numbers[i];
        break;
      case SendOutcome::NoAnswer:
        r.unanswered << numbers[i];
        break;
    }
    // step follows every post, whatever its outcome, with the count done so far.
    if (step) step(i + 1, total);
  }
  return r;
}

QString BulkReport(const BulkResult& r) {
  // Sections appear in the order refused, unanswered, unsent, with a blank line between them.
  if (r.refused.isEmpty() && r.unanswered.isEmpty() && r.unsent.isEmpty())
    return QStringLiteral("全部发送成功!");
  QStringList parts;
  if (!r.refused.isEmpty())
    parts << QStringLiteral("下面这些手机号码发送失败:\n") + r.refused.join(QLatin1Char('\n'));
  if (!r.unanswered.isEmpty())
    parts << QStringLiteral("下面这些手机号码未收到服务器回复，可能已发出，请勿重复发送:\n") +
                 r.unanswered.join(QLatin1Char('\n'));
  if (!r.unsent.isEmpty())
    parts << QStringLiteral("已取消，下面这些手机号码未发送:\n") + r.unsent.join(QLatin1Char('\n'));
  return parts.join(QStringLiteral("\n\n"));
}

}  // namespace shop::bo::bulk
