-- 1,000,000 rows of mixed types; every third note is NULL, every second description holds
-- the CSV delimiter.
DROP TABLE IF EXISTS bench_rows;
CREATE TABLE bench_rows (
  id INTEGER NOT NULL,
  amount NUMERIC(12,2),
  code VARCHAR(40),
  descr VARCHAR(200),
  ts DATETIME,
  day DATE,
  ratio DOUBLE,
  tag CHAR(10),
  note TEXT NULL
);
INSERT INTO bench_rows
SELECT seq,
       (seq * 37 % 1000000) / 100.0,
       CONCAT('code-', seq),
       IF(seq % 2 = 0, CONCAT('Lorem ipsum dolor sit amet, consectetur adipiscing elit ', seq),
          CONCAT('Sed do eiusmod tempor incididunt ut labore et dolore magna aliqua ', seq)),
       TIMESTAMP '2001-01-01 00:00:00' + INTERVAL seq SECOND,
       DATE '2001-01-01' + INTERVAL (seq % 10000) DAY,
       seq / 7.0e0,
       CONCAT('T', seq % 1000),
       IF(seq % 3 = 0, NULL, CONCAT('note number ', seq))
FROM seq_1_to_1000000;
