// Every output file a table writes, named in this one place from the table's base name and
// the resolved options: the data file, the DDL scripts, the step scripts of the run's move,
// the command file and shell script, and the target loader's side file.
#pragma once

#include <string>

#include "options/run_options.h"

namespace tavro {

struct TableFiles {
  std::string dataFile;         // /OTF when it names one, else base.sql (INS) or base.txt
  std::string ddlScript;        // base_ddl.sql ([ddl] onefile_for_ddl)
  std::string tableScript;      // base_tab.sql
  std::string constraintScript; // base_cns.sql
  std::string indexScript;      // base_idx.sql
  std::string createStep;       // base_create.sql: the step scripts of the run's move
  std::string keysStep;         // base_keys.sql
  std::string foreignKeysStep;  // base_fkeys.sql
  std::string indexStep;        // base_index.sql
  std::string commandFile;      // base.cmd
  std::string shellScript;      // base.sh
  std::string loaderFile;       // base + the target loader's side file suffix; empty for none
};

// The names, relative to the output directory.
TableFiles NameTableFiles(const RunOptions& options, const std::string& base);

// The name of the part a /PART run writes in place of the file name: ".part<k>of<n>" before
// its extension (people.txt: people.part2of4.txt), or after a name without one (the base
// of the LOB files: people.part2of4.0). name itself without /PART.
std::string PartFileName(const RunOptions& options, const std::string& name);

}  // namespace tavro
