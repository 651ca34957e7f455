#pragma once
// "上报库存" for the goods page: the body is read and posted on the task pool
// over a connection of its own; the result is shown when it comes back.
class QObject;

namespace shop::bo {

class TDM;

// Offline or without a shop id it says why and sends nothing.
void RunStockUpload(TDM& dm, QObject* receiver);
// "会员同步到云端" for the members page, the same way.
void RunMemberUpload(TDM& dm, QObject* receiver);

}  // namespace shop::bo
