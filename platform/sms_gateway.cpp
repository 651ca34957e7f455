/*
 * Loads the SMS gateway plug-in at run time and adapts its C functions to the SmsGateway
 * interface, falling back to a gateway that refuses every call when no plug-in loads. Load tries
 * each candidate path and keeps the library only when the four required symbols resolve; the two
 * optional ones are checked on each call. Texts go to the plug-in as UTF-8, and lists it writes
 * back are read through TakeGatewayList, which bounds them by the reported length, the buffer size
 * and the first zero byte. The server-list helpers normalise the build setting's entries, and
 * ProbeSmsGateway logs in, reads the credit and logs out once at start-up.
 */
#include "platform/sms_gateway.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/core/logging.h"
#include "common/core/settings.h"
#include "platform/sms_gateway_plugin.h"

namespace shop::platform {
namespace {

// The reason buffer is made one byte larger than this, so a reason that fills all 1024 bytes
// without a terminator still ends in a zero.
constexpr qint32 kReasonBufferSize = 1024;
// A number list of the back office's SMS window is a few kilobytes; this only
// keeps a wrong size from asking for a huge buffer.
constexpr int kMaxListBufferSize = 1 << 20;

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

// Without a plug-in a login answers that none is installed and every other
// call "not connected".
class NoSmsGateway final : public SmsGateway {
 public:
  int Login(const QString&, const QString&, const QString&) override { return kSmsNoPlugin; }
  // units is cleared, so a caller that ignores the code still sees no credit.
  int QueryCredit(qint32* units) override {
    if (units) *units = 0;
    return kSmsNotConnected;
  }
  int Logout() override { return kSmsNotConnected; }
  int ChangePassword(const QString&) override { return kSmsNotConnected; }
  SmsCheckResult CheckContent(const QString&) override { return {}; }
  SmsSendResult MultiSend(const QStringList&, const QString&, int) override { return {}; }
};

// The calls below use the required pointers unchecked, so an object is only usable after Load
// returned true; LoadSmsGateway discards it otherwise.
class PluginSmsGateway final : public SmsGateway {
 public:
  bool Load(const QString& name) {
    // The loop stops at the first candidate that loads; for "smsgateway" the program folder path
    // comes before the bare name, which QLibrary then looks up with the platform's prefix and
    // suffix.
    for (const QString& candidate : Candidates(name)) {
      library_.setFileName(candidate);
      if (library_.load()) break;
    }
    if (!library_.isLoaded()) return false;
    login_ = reinterpret_cast<shop_sms_login_fn>(library_.resolve(SHOP_SMS_LOGIN));
    queryCredit_ = reinterpret_cast<shop_sms_query_credit_fn>(library_.resolve(SHOP_SMS_QUERY_CREDIT));
    logout_ = reinterpret_cast<shop_sms_logout_fn>(library_.resolve(SHOP_SMS_LOGOUT));
    multiSend_ = reinterpret_cast<shop_sms_multi_send_fn>(library_.resolve(SHOP_SMS_MULTI_SEND));
    changePassword_ =
        reinterpret_cast<shop_sms_change_password_fn>(library_.resolve(SHOP_SMS_CHANGE_PASSWORD));
    checkContent_ = reinterpret_cast<shop_sms_check_content_fn>(library_.resolve(SHOP_SMS_CHECK_CONTENT));
    // Only these four are required; changePassword_ and checkContent_ may stay null and are
    // checked where they are called.
    if (!login_ || !queryCredit_ || !logout_ || !multiSend_) {
      // Unloading leaves no half-usable plug-in behind, and the caller then falls back to
      // NoSmsGateway.
      library_.unload();
      return false;
    }
    return true;
  }

  int Login(const QString& servers, const QString& user, const QString& password) override {
    // Each temporary QByteArray lives until the end of this full expression, so its constData()
    // stays valid for the whole plug-in call.
    return login_(Utf8(servers).constData(), Utf8(user).constData(), Utf8(password).constData());
  }

  int QueryCredit(qint32* units) override {
    // Reading into a local gives the plug-in a valid pointer even when the caller passed null.
    qint32 value = 0;
    const int code = queryCredit_(&value);
    if (units) *units = value;
    return code;
  }

  int Logout() override { return logout_(); }

  int ChangePassword(const QString& newPassword) override {
    if (!changePassword_) return kSmsNotConnected;
    return changePassword_(Utf8(newPassword).constData());
  }

  SmsCheckResult CheckContent(const QString& text) override {
    if (!checkContent_) return {};
    std::vector<char> reason(kReasonBufferSize + 1, '\0');
    SmsCheckResult result;
    result.code = checkContent_(Utf8(text).constData(), reason.data(), kReasonBufferSize);
    if (result.code != kSmsOk) {
      // The size passed as the reported length makes the reason end at the first zero byte the
      // plug-in wrote.
      result.reason = TakeGatewayList(reason.data(), kReasonBufferSize, kReasonBufferSize);
    }
    return result;
  }

  SmsSendResult MultiSend(const QStringList& numbers, const QString& text, int bufferSize) override {
    // Example: bufferSize 0 becomes 1 and 5,000,000 becomes 1,048,576; the till passes
    // kSmsTillBufferSize (100).
    const qint32 size = std::clamp(bufferSize, 1, kMaxListBufferSize);
    // One spare zero byte, so a plug-in that fills the whole buffer still
    // leaves a terminated text.
    std::vector<char> sent(size + 1, '\0');
    std::vector<char> refused(size + 1, '\0');
    // In-out lengths: on entry the buffer size without the spare byte, after the call the bytes
    // used, which TakeGatewayList again bounds by size.
    qint32 sentLen = size;
    qint32 refusedLen = size;
    SmsSendResult result;
    // The numbers are joined by CR LF, as the plug-in expects: "a" and "b" become "a\r\nb".
    result.code = multiSend_(Utf8(numbers.join(QStringLiteral("\r\n"))).constData(), Utf8(text).constData(),
                             sent.data(), &sentLen, refused.data(), &refusedLen);
    result.sent = TakeGatewayList(sent.data(), sentLen, size);
    result.refused = TakeGatewayList(refused.data(), refusedLen, size);
    return result;
  }

 private:
  static QStringList Candidates(const QString& name) {
    // An absolute path is tried alone; a relative one is tried in the program folder first, but
    // only when an application object exists to give that folder.
    if (QFileInfo(name).isAbsolute()) return {name};
    QStringList out;
    if (QCoreApplication::instance()) {
      out << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    }
    out << name;
    return out;
  }

  QLibrary library_;
  shop_sms_login_fn login_ = nullptr;
  shop_sms_query_credit_fn queryCredit_ = nullptr;
  shop_sms_logout_fn logout_ = nullptr;
  shop_sms_multi_send_fn multiSend_ = nullptr;
  shop_sms_change_password_fn changePassword_ = nullptr;
  shop_sms_check_content_fn checkContent_ = nullptr;
};

}  // namespace

QString DefaultSmsPluginName() {
  // An empty SHOP_SMS_PLUGIN counts as unset.
  if (const char* env = std::getenv("SHOP_SMS_PLUGIN"); env && *env) {
    return QString::fromLocal8Bit(env);
  }
  return QStringLiteral("smsgateway");
}

std::unique_ptr<SmsGateway> LoadSmsGateway(const QString& pluginName) {
  // An empty name skips loading altogether.
  if (!pluginName.isEmpty()) {
    auto plugin = std::make_unique<PluginSmsGateway>();
    if (plugin->Load(pluginName)) return plugin;
  }
  return std::make_unique<NoSmsGateway>();
}

QStringList SmsServerEntries(const QString& list) {
  QStringList out;
  // Example: " host ; ;other:80" gives "host:9900" and "other:80"; the part of spaces survives the
  // split and is dropped after trimming. Any entry with a colon is kept as written.
  for (const QString& part : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString entry = part.trimmed();
    if (entry.isEmpty()) continue;
    out << (entry.contains(QLatin1Char(':')) ? entry
                                             : entry + QLatin1Char(':') + QString::number(kSmsGatewayPort));
  }
  return out;
}

QString SmsServerList() {
  return SmsServerEntries(QString::fromStdString(Setting(BuildSetting::SmsGateway))).join(QLatin1Char(';'));
}

QString FirstSmsServer(const QString& list) {
  const QStringList entries = SmsServerEntries(list);
  // With no entries the login is given an empty server text.
  return entries.isEmpty() ? QString() : entries.first();
}

SmsProbeResult ProbeSmsGateway(SmsGateway& gateway, const QString& user, const QString& password,
                               bool alreadyUsable, const QString& serverList) {
  SmsProbeResult result;
  result.usable = alreadyUsable;
  // Without a user, usable stays as given, loggedIn stays false and newsms is left unset.
  if (user.isEmpty()) return result;
  result.loggedIn = gateway.Login(FirstSmsServer(serverList), user, password) == kSmsOk;
  if (!result.loggedIn) return result;
  qint32 units = 0;
  // Without an answer the units stay 0: the account is then not usable.
  if (gateway.QueryCredit(&units) != kSmsOk) qCWarning(lcSms) << "SMS credit query failed at start-up";
  // The logout result is only logged; it does not change the outcome.
  if (gateway.Logout() != kSmsOk) qCWarning(lcSms) << "SMS gateway logout failed at start-up";
  // Integer division: 9 units give 0 messages, so the account stays unusable unless alreadyUsable;
  // 10 give 1. newsms is set to -1 only when the account becomes usable here.
  if (units / kSmsUnitsPerMessage >= 1) {
    result.usable = true;
    if (!alreadyUsable) result.newsms = -1;
  }
  return result;
}

QString TakeGatewayList(const char* buffer, qint32 reported, qint32 bufferSize) {
  // Example: reported 500 with bufferSize 100 reads at most 100 bytes, reported -3 reads none, and
  // a zero byte at offset 12 stops the text at 12 bytes.
  if (!buffer || bufferSize <= 0) return {};
  const qint32 limit = std::clamp(reported, qint32{0}, bufferSize);
  const void* zero = std::memchr(buffer, '\0', static_cast<size_t>(limit));
  const qsizetype length = zero ? static_cast<const char*>(zero) - buffer : limit;
  return QString::fromUtf8(buffer, length);
}

}  // namespace shop::platform
