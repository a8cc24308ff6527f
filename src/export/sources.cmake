list(APPEND TAVRO_SOURCES
  src/export/data_file.cpp
  src/export/export_report.cpp
  src/export/export_table.cpp
  src/export/lob_output.cpp
  src/export/mysql_values.cpp
)
