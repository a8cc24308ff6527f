list(APPEND TAVRO_SOURCES
  src/tables/table_list.cpp
  src/tables/views.cpp
)
