// One value through the encoder of a format, as the data file writer hands it over: for the
// encoders' tables of cases and the value fuzzer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/value_encoder.h"
#include "source/field_layout.h"

namespace tavro {

// A column of the given type and size holding text (or NULL), with its bound buffer.
inline ColumnDesc EncoderColumn(SQLSMALLINT type, SQLULEN size, std::string_view text, bool isNull) {
  ColumnDesc column;
  column.name = "C";
  column.sqlType = type;
  column.columnSize = size;
  column.bufferLength = size;
  column.buffer.assign(text.begin(), text.end());
  column.buffer.push_back('\0');
  column.indicator = isNull ? SQL_NULL_DATA : static_cast<SQLLEN>(text.size());
  return column;
}

// The bytes the encoder of format writes for the value of column, without the delimiter
// after it; "<failed>" when it refuses.
inline std::string EncodeOneValue(OutFormat format, const RunOptions& options, ColumnDesc column) {
  const FormatEncoder& encoder = EncoderFor(format);
  TableRules rules;
  RowOutput out;
  // Room for every value the rules can form, so that nothing is written out.
  std::vector<char> buffer(4 * column.buffer.size() + 4 * column.bufferLength + 4096);
  long rowsDone = 0;
  out.data = buffer.data();
  out.size = buffer.size();
  out.rowsDone = &rowsDone;
  const TableFacts facts{options, options.Target()};
  encoder.planTable(rules, out, facts);
  out.valueReserve = encoder.valueReserve;
  ColumnPlan plan;
  plan.column = &column;
  plan.fieldWidth = FixFieldWidth(column, false);
  plan.last = false;
  encoder.planColumn(plan, rules, facts);
  if (plan.encode(out, rules, plan) != ValueStatus::kOk || out.pending == 0) return "<failed>";
  return std::string(out.data, out.pending - 1);
}

}  // namespace tavro
