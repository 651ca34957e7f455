#include "common/core/sms_gateway.h"

namespace shop {

namespace {

struct ResultRow {
  int code;
  const char* reason;  // after the code, or nothing for an unknown code
  bool tillBare;       // the till shows the reason alone
};

constexpr ResultRow kResults[] = {
    {kSmsOk, ",发送成功", true},
    {kSmsNumbersRefused, ",部分号码或全部号码群发被拒绝", false},
    {kSmsDataCheckError, ",数据校验错误", false},
    {kSmsEmptyInput, ",号码为空或发送内容为空", false},
};

}  // namespace

QString SmsResultText(int code, SmsTextFor program) {
  const QString head = QStringLiteral("发送返回状态码：%1").arg(code);
  for (const ResultRow& r : kResults) {
    if (r.code != code) continue;
    const QString reason = QString::fromUtf8(r.reason);
    if (program == SmsTextFor::Till && r.tillBare) return reason.mid(1);
    return head + reason;
  }
  return head;
}

QString SmsLoginFailureText(int code) {
  if (code == kSmsNoPlugin) return QStringLiteral("未安装短信网关插件，无法登录短信账号");
  return QStringLiteral("网络错误或是用户名、密码错误");
}

}  // namespace shop
