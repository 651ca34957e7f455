// fakeservices: the maker's services as the tests fake them, on 127.0.0.1,
// for a demo without the network. It starts the web API (reachability check,
// object-store credentials, every other request answered "success"), the
// push server and the object store, points the SHOP_* settings at them and
// runs the program given. Once the program greets the push server, a few
// messages follow as if from the phone app and WeChat.
//   fakeservices [--shop FOLDER] program [arguments...]
// With --shop, a demo shop without a shop id gets "DEMO1" and the cloud
// backup service switched on, so the push line and the upload have a shop.
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "common/core/db/connection.h"
#include "common/core/owner_only.h"
#include "tests/support/core/fake_object_store.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/fake_push.h"

using namespace shop;
using shop::test::FakeObjectStore;
using shop::test::FakePush;

namespace {

std::string PrepareShop(const QString& folder) {
  db::Connection c((folder + "/dat.db").toStdString(), db::DatabaseKey());
  std::string id = c.scalarText("SELECT shopid FROM shop_info LIMIT 1");
  if (id.empty()) {
    id = "DEMO1";
    c.exec("UPDATE shop_info SET shopid=?", id);
  }
  if (c.exec("UPDATE services SET isuse=-1 WHERE sername='云备份'") == 0)
    c.exec("INSERT INTO services (sername, isuse) VALUES ('云备份', -1)");
  return id;
}

// What the phone and WeChat send, one message every few seconds.
QStringList Script(const std::string& shopId) {
  const QString s = QString::fromStdString(shopId);
  return {
      QStringLiteral(R"({"shopid":"%1","action":"app_goods","rows":[{"goods_id":"1","amount":"2"},)"
                     R"({"goods_id":"2","amount":"1"}]})")
          .arg(s),
      QStringLiteral(R"({"shopid":"%1","action":"pc_check_goods","rows":[{"goods_id":"3","amount":"50"}]})")
          .arg(s),
      QStringLiteral(R"({"shopid":"%1","action":"app_goods_add","rows":{"barcode":"6909999000011",)"
                     R"("name":"手机新增商品","price":"9.9","price2":"8.8","amount":"20","goods_no":"APP01",)"
                     R"("guige":"1件"}})")
          .arg(s),
      QStringLiteral(R"({"shopid":"%1","action":"app_goods","rows":[{"goods_id":"3","amount":"1"}]})").arg(s),
      QStringLiteral(R"({"shopid":"%1","action":"pc_wx_member","new":"false","card_id":"8001",)"
                     R"("openid":"demo_openid","nickname":"演示会员","headimgurl":""})")
          .arg(s),
  };
}

}  // namespace

int main(int argc, char** argv) {
  shop::KeepNewFilesPrivate();
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString shopFolder;
  if (args.size() >= 2 && args.front() == QStringLiteral("--shop")) {
    shopFolder = args.at(1);
    args = args.mid(2);
  }
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: fakeservices [--shop FOLDER] program [arguments...]\n");
    return 2;
  }
  std::string shopId = "DEMO1";
  if (!shopFolder.isEmpty()) shopId = PrepareShop(shopFolder);

  FakeObjectStore store;
  store.useAsStore();
  FakeWebApi api;
  api.useAsApi();
  api.setDefaultReply({R"({"success":"true"})"});
  api.setReply("/common/shop/check_network", {"1"});
  api.setReply("/oss/sts/GetFederationToken", {store.credentialReply()});
  FakePush push;
  push.useAsPushServer();
  std::fprintf(stderr, "fake web API %s, push 127.0.0.1:%d, object store %s\n", api.baseUrl().c_str(),
               push.port(), store.endpoint().c_str());

  const QStringList script = Script(shopId);
  auto sent = std::make_shared<int>(0);
  QTimer pace;
  pace.setInterval(4000);
  QObject::connect(&pace, &QTimer::timeout, [&] {
    // Only once the program has greeted the server.
    if (push.received().isEmpty()) return;
    if (*sent >= script.size()) {
      pace.stop();
      return;
    }
    push.sendToAll(script.at((*sent)++));
  });
  pace.start();
  QTimer report;
  report.setInterval(2000);
  QObject::connect(&report, &QTimer::timeout, [&] {
    static std::size_t objects = 0;
    if (store.objectCount() != objects) {
      objects = store.objectCount();
      std::fprintf(stderr, "object store now holds %zu object(s)\n", objects);
    }
  });
  report.start();

  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  QObject::connect(&program, &QProcess::finished, &app, [&](int code) { app.exit(code); });
  program.start(args.front(), args.mid(1));
  if (!program.waitForStarted()) {
    std::fprintf(stderr, "cannot start %s\n", qPrintable(args.front()));
    return 1;
  }
  return app.exec();
}
