-- 1,000,000 rows of mixed types; every third note is NULL, every second description holds
-- the CSV delimiter. The note is declared VARCHAR(1000): the SQLite3 driver describes TEXT
-- with size 65536, which would make it a large object (one file per value).
DROP TABLE IF EXISTS bench_rows;
CREATE TABLE bench_rows (
  id INTEGER NOT NULL,
  amount NUMERIC(12,2),
  code VARCHAR(40),
  descr VARCHAR(200),
  ts TIMESTAMP,
  day DATE,
  ratio DOUBLE,
  tag CHAR(10),
  note VARCHAR(1000) NULL
);
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 1000000)
INSERT INTO bench_rows
SELECT i,
       round((i * 37 % 1000000) / 100.0, 2),
       'code-' || i,
       CASE WHEN i % 2 = 0 THEN 'Lorem ipsum dolor sit amet, consectetur adipiscing elit ' || i
            ELSE 'Sed do eiusmod tempor incididunt ut labore et dolore magna aliqua ' || i END,
       datetime('2001-01-01 00:00:00', '+' || i || ' seconds'),
       date('2001-01-01', '+' || (i % 10000) || ' days'),
       i / 7.0,
       'T' || (i % 1000),
       CASE WHEN i % 3 = 0 THEN NULL ELSE 'note number ' || i END
FROM s;
