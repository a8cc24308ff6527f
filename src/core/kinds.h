// Codes shared by every component: the DBMS kinds (source and target) and the data file formats.
//
// This folder, core/, is the ground floor: what every other folder may use and that knows
// nothing of them: these codes, file and text helpers, the files a table writes aside until
// it is done, and a table's state with the run-wide facts (table_state.h). It includes no
// other folder of the project.
#pragma once

namespace tavro {

// One code for the source DBMS detected from the driver and the target chosen by option.
using DbmsKind = int;
constexpr DbmsKind kDbmsUndefined = -1;
constexpr DbmsKind kDbmsDb2 = 0;
constexpr DbmsKind kDbmsOracle = 1;
constexpr DbmsKind kDbmsSqlServer = 2;
constexpr DbmsKind kDbmsAccess = 3;
constexpr DbmsKind kDbmsMySql = 4;
constexpr DbmsKind kDbmsSybase = 5;
constexpr DbmsKind kDbmsAdvantage = 6;
// Only a target: a PostgreSQL source is known by its profile, not by a kind.
constexpr DbmsKind kDbmsPostgres = 7;

// Data file format; AUTO is resolved to CSV or FIX before the first export.
using OutFormat = short;
constexpr OutFormat kFormatCsv = 0;
constexpr OutFormat kFormatFix = 1;
constexpr OutFormat kFormatTab = 2;
constexpr OutFormat kFormatAuto = 3;
constexpr OutFormat kFormatIns = 4;

// The product texts.
inline constexpr const char* kProductName = "Tavro Pro 2.9.2";
inline constexpr const char* kProductDescription =
    "Database migration and movement tool. Release on Dec 12, 2001\n"
    "Copyright (c) 2001-2026 The Tavro developers. All rights reserved.";

}  // namespace tavro
