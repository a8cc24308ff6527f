-- 1,000,000 rows of mixed types; every third note is NULL, every second description holds
-- the CSV delimiter.
DROP TABLE IF EXISTS bench_rows;
CREATE TABLE bench_rows (
  id INTEGER NOT NULL,
  amount NUMERIC(12,2),
  code VARCHAR(40),
  descr VARCHAR(200),
  ts TIMESTAMP,
  day DATE,
  ratio DOUBLE PRECISION,
  tag CHAR(10),
  note TEXT NULL
);
INSERT INTO bench_rows
SELECT i,
       (i * 37 % 1000000) / 100.0,
       'code-' || i,
       CASE WHEN i % 2 = 0 THEN 'Lorem ipsum dolor sit amet, consectetur adipiscing elit ' || i
            ELSE 'Sed do eiusmod tempor incididunt ut labore et dolore magna aliqua ' || i END,
       TIMESTAMP '2001-01-01 00:00:00' + i * INTERVAL '1 second',
       DATE '2001-01-01' + (i % 10000),
       i / 7.0,
       'T' || (i % 1000),
       CASE WHEN i % 3 = 0 THEN NULL ELSE 'note number ' || i END
FROM generate_series(1, 1000000) AS s(i);
