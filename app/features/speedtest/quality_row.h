#pragma once

#include <QList>
#include <QString>
#include <QWidget>

struct SpeedTestResult;

// What a result is good for: streaming, gaming and video calls, each rated from the stored rates
// (Mbit/s) and latencies (ms).
struct QualityRating {
  QString icon;
  QString label;
  QString rating;
  bool poor = false;

  static QString streaming(double downloadMbps);                // "4K", "HD" or "SD"
  static QString gaming(double pingMs, double jitterMs);        // "Great", "Good" or "Laggy"
  static QString videoCalls(double uploadMbps, double pingMs);  // "Great", "OK" or "Poor"
  // The three badges of `result`, in that order.
  static QList<QualityRating> of(const SpeedTestResult& result);
};

// One rating as a fully rounded chip: icon, label and the rating in bold, in the accent, or in the
// error colour when the rating is the poor one.
class QualityBadge : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 18;
  static constexpr int kGap = 6;
  static constexpr QMargins kPadding{12, 7, 14, 7};
  static constexpr double kBackgroundOpacity = 0.12;

  explicit QualityBadge(QualityRating rating, QWidget* parent = nullptr);

  const QualityRating& rating() const { return shown; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont _labelFont() const;
  QFont _ratingFont() const;

  QualityRating shown;
};

// The three badges of a result, centred, wrapping onto more lines when the row is narrow.
class QualityRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSpacing = 8;

  explicit QualityRow(const SpeedTestResult& result, QWidget* parent = nullptr);

  QList<QualityBadge*> badges() const { return items; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the badges in centred lines `width` wide; returns the height they take.
  int _flow(int width, bool apply) const;

  QList<QualityBadge*> items;
};
