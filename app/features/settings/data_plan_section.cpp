/*
 * Lets the user edit the data plan and translates between typed amounts and bytes. The handlers
 * copy the whole plan from SettingsController, change one part and hand it back through setPlan.
 * refresh() goes the other way, from the stored plan to the controls, and is also what shows or
 * hides the detail rows, so it has to run after a change for them to follow. Turning the plan off
 * stores an allowance of 0, which is why parsing accepts nothing below one byte.
 */
#include "app/features/settings/data_plan_section.h"

#include <cmath>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/controller_scope.h"
#include "app/core/format.h"
#include "app/core/settings_controller.h"
#include "app/core/theme/theme.h"
#include "app/elements/glass_card.h"
#include "app/elements/list_row.h"
#include "app/elements/one_line_text.h"
#include "app/elements/section_title.h"
#include "app/elements/word_wrap_text.h"
#include "app/features/settings/choice_tile.h"
#include "app/features/settings/settings_screen.h"

namespace {

// Units are powers of two although the user sees MB and GB: the default of 10 GB is 10,737,418,240
// bytes.
constexpr std::int64_t mib = std::int64_t{1} << 20;
constexpr std::int64_t gib = std::int64_t{1} << 30;
constexpr std::int64_t defaultAllowance = 10 * gib;

const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

std::int64_t unitBytes(AllowanceUnit unit) { return unit == AllowanceUnit::gb ? gib : mib; }

// The allowance in the unit it reads best in: whole megabytes below a gigabyte.
std::pair<QString, AllowanceUnit> allowanceText(std::int64_t bytes) {
  // 1,610,612,736 bytes give "1.5" in GB and 536,870,912 give "512" in MB. From 0 up, the
  // remainder test matters just for 0, which reads as 0 GB.
  const AllowanceUnit unit = bytes % gib == 0 || bytes >= gib ? AllowanceUnit::gb : AllowanceUnit::mb;
  const double value = double(bytes) / double(unitBytes(unit));
  return {QLocale::system().toString(value, 'g', 10), unit};
}

// The widgets are made without a parent; adding them to the layout makes the holder their owner,
// and the caller has to place the holder.
QWidget* labelledRow(const QString& label, QWidget* control, QWidget* below = nullptr) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(ListRow::kPadding);
  column->setSpacing(8);
  column->addWidget(new OneLineText(label, types().titleSmall.withWeight(QFont::Bold)));
  column->addWidget(control);
  if (below) column->addWidget(below);
  return holder;
}

}  // namespace

// Returns the bytes, or a message to show the user. The system's number format is tried first and
// the C format second, so "1.5" can be typed where the decimal sign is a comma; in GB it gives
// 1,610,612,736.
std::variant<std::int64_t, QString> parseAllowance(const QString& text, AllowanceUnit unit) {
  bool number = false;
  const QString trimmed = text.trimmed();
  double value = QLocale::system().toDouble(trimmed, &number);
  if (!number) value = QLocale::c().toDouble(trimmed, &number);
  // A NaN would slip through the comparisons below, since they are all false for it, and reach the
  // integer conversion.
  if (!number || !std::isfinite(value)) return QObject::tr("Enter the allowance as a number, for example 10.");
  if (value <= 0) return QObject::tr("The allowance must be more than 0.");
  const double bytes = std::round(value * double(unitBytes(unit)));
  // Compared while still a double, so a number too large for 64 bits is refused before the cast.
  if (bytes > double(DataPlanSettings::largest)) return QObject::tr("The allowance can be at most 1 PB.");
  // Catches positive amounts that round to nothing: 0.0000001 MB is about 0.1 byte and becomes 0.
  if (bytes < 1) return QObject::tr("The allowance must be more than 0.");
  return static_cast<std::int64_t>(bytes);
}

DataPlanSection::DataPlanSection(QWidget* parent)
    : QWidget(parent),
      planRow(new SwitchRow(tr("Warn me about my data plan"),
                            tr("Notifications at 75\u00a0%, 90\u00a0% and 100\u00a0% of your allowance"))),
      options(new QWidget),
      allowance(new QLineEdit),
      unit(new QComboBox),
      error(new WordWrapText(QString(), types().bodySmall)),
      resetDay(new QSpinBox),
      scope(new ChoiceTile(
          tr("Traffic that counts"),
          {{int(PlanScope::mobile), tr("Mobile data and hotspot only")}, {int(PlanScope::all), tr("All traffic")}}, {},
          [this](const QVariant& value) {
            // Runs when the user picks a scope; setCurrent in refresh() does not call it, so
            // showing the stored scope does not save it again.
            SettingsController& settings = read<SettingsController>(this);
            DataPlanSettings plan = settings.plan();
            plan.planScope = PlanScope(value.toInt());
            settings.setPlan(plan);
          })) {
  setObjectName(QStringLiteral("settings-data-plan"));
  allowance->setObjectName(QStringLiteral("plan-allowance"));
  allowance->setAccessibleName(tr("Allowance per cycle"));
  allowance->setPlaceholderText(tr("For example 10"));
  allowance->setMinimumWidth(120);
  allowance->setMaximumWidth(240);
  unit->setObjectName(QStringLiteral("plan-unit"));
  unit->setAccessibleName(tr("Allowance unit"));
  unit->setAccessibleDescription(tr("Allowance unit"));
  // The enum value travels as item data, so reading and selecting a unit do not depend on the
  // order of the items.
  unit->addItem(QStringLiteral("GB"), int(AllowanceUnit::gb));
  unit->addItem(QStringLiteral("MB"), int(AllowanceUnit::mb));
  error->setObjectName(QStringLiteral("plan-allowance-error"));
  error->setVisible(false);
  resetDay->setObjectName(QStringLiteral("plan-reset-day"));
  // Raises the box's initial 0 to 1, which is why it comes before valueChanged is connected:
  // otherwise building the section would store day 1.
  resetDay->setRange(1, 31);
  resetDay->setAccessibleName(tr("Day of the month the cycle starts on"));
  resetDay->setAccessibleDescription(tr("In a shorter month, a later day means the month’s last day"));
  resetDay->setMaximumWidth(120);

  auto* field = new QWidget;
  auto* fieldRow = new QHBoxLayout(field);
  fieldRow->setContentsMargins(0, 0, 0, 0);
  fieldRow->setSpacing(8);
  fieldRow->addWidget(allowance, 1);
  fieldRow->addWidget(unit);
  fieldRow->addStretch();
  auto* details = new QVBoxLayout(options);
  details->setContentsMargins(0, 0, 0, 0);
  details->setSpacing(0);
  // A divider goes above every row, the first included, to part it from the switch. The cast gives
  // the braced list a single element type.
  for (QWidget* row : {labelledRow(tr("Allowance per cycle"), field, error),
                       labelledRow(tr("Cycle starts on day"), resetDay), static_cast<QWidget*>(scope)}) {
    details->addWidget(rowDivider());
    details->addWidget(row);
  }
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 4, 0, 4);
  rows->setSpacing(0);
  rows->addWidget(planRow);
  rows->addWidget(options);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SectionTitle(tr("Data plan")));
  column->addWidget(new GlassCard(body, {0, 0, 0, 0}, 20));

  connect(planRow, &SwitchRow::toggledByUser, this, &DataPlanSection::_setOn);
  connect(allowance, &QLineEdit::editingFinished, this, &DataPlanSection::_applyAllowance);
  // `activated` reports the user's choices and not setCurrentIndex, so refresh() can set the unit
  // without saving.
  connect(unit, &QComboBox::activated, this, &DataPlanSection::_applyAllowance);
  connect(resetDay, &QSpinBox::valueChanged, this, &DataPlanSection::_applyDay);
  refresh();
}

void DataPlanSection::refresh() {
  const DataPlanSettings& plan = read<SettingsController>(this).plan();
  planRow->setOn(plan.active());
  options->setVisible(plan.active());
  // Text being edited, or refused with a message, is left alone. isHidden() is used because
  // isVisible() would also be false when just a parent is hidden.
  if (plan.active() && error->isHidden() && !allowance->hasFocus()) {
    const auto [text, shownUnit] = allowanceText(plan.planBytes);
    allowance->setText(text);
    unit->setCurrentIndex(unit->findData(int(shownUnit)));
  }
  // Without the blocker setValue would emit valueChanged, and _applyDay would write to the
  // settings from inside a refresh.
  const QSignalBlocker quiet(resetDay);
  resetDay->setValue(plan.planResetDay);
  scope->setCurrent(int(plan.planScope));
}

void DataPlanSection::_setOn(bool on) {
  SettingsController& settings = read<SettingsController>(this);
  DataPlanSettings plan = settings.plan();
  // Stays 0 when switching off. When switching on, the text still in the field is used again: "5"
  // with GB gives 5,368,709,120. The empty test comes first so that an untouched field shows no
  // error.
  plan.planBytes = 0;
  // Turned on with no usable allowance typed yet, the plan starts at 10 GB for the user to adjust.
  if (on && (allowance->text().trimmed().isEmpty() || !_validAllowance(&plan.planBytes)))
    plan.planBytes = defaultAllowance;
  settings.setPlan(plan);
}

void DataPlanSection::_applyAllowance() {
  SettingsController& settings = read<SettingsController>(this);
  DataPlanSettings plan = settings.plan();
  // Text that cannot be used leaves the stored allowance as it was, with the message shown. A new
  // unit applies to the same number: 10 GB switched to MB becomes 10 MB.
  if (!plan.active() || !_validAllowance(&plan.planBytes)) return;
  // editingFinished also comes when nothing was changed, and that should not store the plan again.
  if (plan != settings.plan()) settings.setPlan(plan);
}

// Shows or clears the message as a side effect, and writes `bytes` on success alone; callers count
// on it being untouched after a failure.
bool DataPlanSection::_validAllowance(std::int64_t* bytes) {
  const auto parsed = parseAllowance(allowance->text(), AllowanceUnit(unit->currentData().toInt()));
  if (const QString* message = std::get_if<QString>(&parsed)) {
    _showError(*message);
    return false;
  }
  _showError({});
  *bytes = std::get<std::int64_t>(parsed);
  return true;
}

// An empty message hides the line and clears the field's description for screen readers. The
// colour is taken from the theme at each call.
void DataPlanSection::_showError(const QString& message) {
  error->setText(message);
  error->setVisible(!message.isEmpty());
  QPalette palette = error->palette();
  palette.setColor(QPalette::WindowText, Theme::of(this).colorScheme.error);
  error->setPalette(palette);
  allowance->setAccessibleDescription(message);
}

void DataPlanSection::_applyDay(int day) {
  SettingsController& settings = read<SettingsController>(this);
  DataPlanSettings plan = settings.plan();
  // The box's range keeps `day` within 1 to 31, so it is stored unchecked.
  plan.planResetDay = day;
  settings.setPlan(plan);
}
