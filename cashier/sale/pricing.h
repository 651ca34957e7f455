#pragma once
// Pricing of the sale: the recomputation of every line and the totals after
// each change (GoodsCount), the free units of the member's gift scheme, the
// spreading of a rounded amount due over the lines (moneyopt), the order's
// cost and the points the sale earns.
//
// The recomputation reads only what does not change under it (price, member
// price, quantity, the line's exact rate, its kind) and writes only derived
// values, so running it again gives the same lines and totals. It runs in
// steps: the reads for the whole sale, each line's prices in force and its
// amount, the totals, the threshold reduction and the rounding.
#include <QDate>
#include <QDateTime>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cashier/sale/pricing_data.h"
#include "cashier/sale/sale_line.h"
#include "cashier/sale/till_settings.h"

namespace shop::till {

// Free units of the member's gift scheme still left for a goods on `today`:
// 0 without card number or scheme, after the scheme's end date, or when the
// goods is not in it.
double GiftUnitsLeft(PricingData& data, const Sale& sale, int64_t goodsId, const QDate& today);
std::map<int64_t, double> GiftUnitsLeftFor(PricingData& data, const Sale& sale,
                                           const std::vector<int64_t>& goodsIds, const QDate& today);

// Recomputes every line and sale.totals. `now` is the till's clock (its local
// time): the time-slot prices compare its time of day in UTC+8, the gift
// schemes its date. Returns the total quantity as shortest number text.
std::string GoodsCount(Sale& sale, PricingData& data, const TillSettings& settings, const QDateTime& now);

// Every line rounded to 0.1 (to whole yuan with round1), then the difference
// to the amount due given to the line with the largest amount, so the lines
// add up to the amount due.
void MoneyOpt(Sale& sale, const TillSettings& settings);

// The order's cost: the cost totals of all lines.
Money SaleCostTotal(const Sale& sale);

// The holiday doubling is on and `day` lies in it (both ends included).
bool HolidayDoubles(const TillSettings& settings, const QDate& day);

// What the lines of one goods of an earlier receipt gave its card, and what
// saved returns of them have taken back since (all positive).
struct ReceiptGoodsEarned {
  double sold = 0;        // units
  Money paid;             // what they cost
  double earned = 0;      // points they gave the card
  double backQty = 0;     // units returned
  Money backAmount;       // refunded
  double backPoints = 0;  // points taken back
};
// Per receipt number and goods id; a receipt of another card, or of none,
// gave the card nothing and is not in it.
using ReceiptEarnings = std::map<std::pair<std::string, int64_t>, ReceiptGoodsEarned>;

// The points a return of `q` units refunding `amount` takes back of what the
// receipt's goods gave: the same share of the points as of the amount paid,
// all that is left when it takes the last units, and never more than is left.
double PointsTakenBack(const ReceiptGoodsEarned& g, double q, Money amount);

// The points of the sale into sale.jf_addup (also returned) and each line's
// points: every line that earns points gives its amount / its points rate,
// doubled on a holiday or the member's birthday; a return by code takes back
// the same way, at today's rate and factor. A return of a receipt's line
// takes back its share of what that receipt gave (PointsTakenBack, after
// the returns before it, those in this sale included): nothing when the
// receipt is not in `receipts`. Not rounded.
double ComputeSalePoints(Sale& sale, const TillSettings& settings, const QDate& today,
                         const ReceiptEarnings& receipts = {});

// The change to show: none until cash is typed (an empty box, or one that
// reads 0); else everything paid less the amount due.
std::optional<Money> ChangeFor(const PaymentBoxes& pay, Money due);

}  // namespace shop::till
