#pragma once
// Templated SMS through the web API (短信业务): the account, the templates and
// their placeholders, and the sends one number at a time.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shop::bo::bulk {

inline constexpr const char* kRemainPath = "/sms/shop/remain";
inline constexpr const char* kListsPath = "/sms/shop/lists";
inline constexpr const char* kSendPath = "/sms/shop/send";
inline constexpr int kValueRows = 5;

struct SmsTemplate {
  QString id;        // template_id
  QString value;     // content
  QString varParam;  // placeholder names in order, joined by ","
};
// The names between square brackets, brackets dropped, joined by ",".
QString VarParamOf(const QString& content);
// The templates of a successful reply, in its order; empty otherwise.
std::vector<SmsTemplate> ParseTemplates(const std::string& reply);
// The preview: each non-empty value put in for "[" + its name + "]".
QString PreviewText(const QString& content, const QStringList& names, const QStringList& values);
// "parm": the five values joined by "|&|"; none when a value holds the
// separator itself (it would shift every value after it).
std::optional<std::string> ParmOf(const QStringList& values);

struct Account {
  QString text;  // five lines
  int remain = 0;
};
QString AccountPlaceholder(const QString& shopId, const QString& shopName);
std::optional<Account> ParseAccount(const QString& shopId, const QString& shopName, const std::string& reply);

// The numbers to send: trimmed, blank lines skipped, each once, in order.
QStringList SendNumbers(const QString& numberBox);

std::string SendBody(const QString& shopId, const QString& tel, const QString& templateId,
                     const std::string& parm);
enum class SendOutcome { Sent, Refused, NoAnswer };
// Only a success reply counts as sent; "false" (or any other answer) is a
// refusal; an empty reply is no answer: it may have gone out.
SendOutcome ClassifySendReply(const std::string& reply);

struct [[nodiscard]] BulkResult {
  QStringList sent, refused, unanswered, unsent;
};
// Sends to each number in turn with post (url, body → reply); before each,
// stop() decides whether to stop (the rest then count as unsent); after
// each, step(done, total).
BulkResult SendAll(const QStringList& numbers, const QString& shopId, const QString& templateId,
                   const std::string& parm, const std::function<std::string(const std::string&)>& post,
                   const std::function<bool()>& stop, const std::function<void(int, int)>& step);
// The end report; "全部发送成功!" only when every number went.
QString BulkReport(const BulkResult& r);

}  // namespace shop::bo::bulk
