#pragma once
// The parts of the till window: the sale panel, the member panel, the
// payment panel and the key handling, and what they share. The window makes
// them once and keeps them for its life; each panel builds its components,
// wires them and handles their events, and reaches the others through here.
// Only the window's own files include this header.
#include <QDateTime>
#include <memory>

class QLabel;

namespace shop::platform {
class CustomerDisplay;
}

namespace shop::till {

class TDM;
class TmainForm;
class SettleFlow;
class SaleEngine;
class SalePanel;
class MemberPanel;
class PaymentPanel;
class TillKeys;
class TillInput;
struct Sale;
struct ShopSettings;
struct TerminalSettings;
struct TillShellState;
struct TillWindowOptions;

struct TillParts {
  TillParts(TmainForm& window, TDM& dm, TillWindowOptions& opts, const ShopSettings& settings,
            const TerminalSettings& terminal, TillShellState& shell, Sale& sale, SaleEngine& engine,
            platform::CustomerDisplay& display);
  ~TillParts();

  TmainForm& window;
  TDM& dm;
  TillWindowOptions& opts;
  const ShopSettings& settings;  // the window's; readIni changes them under the parts
  const TerminalSettings& terminal;
  TillShellState& shell;
  Sale& sale;
  SaleEngine& engine;
  platform::CustomerDisplay& display;
  QLabel* salesStatus = nullptr;  // status3, the salesperson in the status bar
  SettleFlow* settle = nullptr;   // the window's settle: its charge fixes the other means

  std::unique_ptr<SalePanel> salePanel;
  std::unique_ptr<MemberPanel> memberPanel;
  std::unique_ptr<PaymentPanel> paymentPanel;
  // The input rule's side in the window: every flow's focus goes through it.
  std::unique_ptr<TillInput> input;
  std::unique_ptr<TillKeys> keys;

  // Wires the panels to one another and to the window, once all are built.
  void connectParts();
  QString currencySymbol() const;
  static QDateTime now();
};

// The view password's captions: the key and the toolbar button, the menu entry.
inline const QString kViewPasswordKeyCaption = QStringLiteral("请输入查看密码   ");
inline const QString kViewPasswordMenuCaption = QStringLiteral("请输入查看密码  ");

}  // namespace shop::till
