-- The demo's sample database: 50,000 customers and 120,000 orders, the same
-- on every database it is built on. Rows come from counting CTEs and fixed
-- word lists (every entry padded to 12 characters, which both databases
-- count alike in this UTF-8 text), so the script needs no function that only
-- one database has. Some names are beyond ASCII, as real ones are.
BEGIN;

CREATE TABLE customer (
  custno INTEGER PRIMARY KEY,
  company VARCHAR(40) NOT NULL,
  city VARCHAR(30),
  country VARCHAR(30),
  phone VARCHAR(20),
  balance NUMERIC(12, 2) NOT NULL,
  since DATE NOT NULL
);

CREATE TABLE orders (
  orderno INTEGER PRIMARY KEY,
  custno INTEGER NOT NULL REFERENCES customer (custno),
  saledate DATE NOT NULL,
  amount NUMERIC(10, 2) NOT NULL,
  payment VARCHAR(10)
);

-- s scrambles the customer number; its digits in bases 24, 18 and 8 pick the
-- company's words.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000),
     m(i, s) AS (SELECT i, (i * 7919) % 50021 FROM n)
INSERT INTO customer (custno, company, city, country, phone, balance, since)
SELECT 1000 + i,
       trim(substr('Amber       Blue        Comité      Delta       Ember       Fjord       '
                || 'Granite     Harbour     Iris        Juniper     Kestrel     Lagoon      '
                || 'Maple       Nordström   Orchid      Pacific     Québec      Raven       '
                || 'Summit      Tidal       Umber       Vista       Willow      Yarrow      ',
                (s % 24) * 12 + 1, 12))
         || ' ' ||
       trim(substr('Anchor      Bay         Cliff       Dune        Estuary     Forest      '
                || 'Glacier     Heath       Island      Jetty       Key         Lighthouse  '
                || 'Meadow      North       Ocean       Point       Reef        Sound       ',
                ((s / 24) % 18) * 12 + 1, 12))
         || ' ' ||
       trim(substr('Traders     Divers      Supply      Outfitters  Marine      Sports      '
                || 'Travel      Imports     ',
                ((s / 432) % 8) * 12 + 1, 12)),
       trim(substr('Oslo        Bergen      Lisbon      Porto       Zürich      Genève      '
                || 'Čačak       Niš         São Paulo   Curitiba    Hobart      Perth       '
                || 'Cork        Galway      Reykjavík   Akureyri    Valletta    Gozo        ',
                ((i * 13) % 18) * 12 + 1, 12)),
       trim(substr('Norway      Norway      Portugal    Portugal    Switzerland Switzerland '
                || 'Serbia      Serbia      Brazil      Brazil      Australia   Australia   '
                || 'Ireland     Ireland     Iceland     Iceland     Malta       Malta       ',
                ((i * 13) % 18) * 12 + 1, 12)),
       '+1 555 ' || (1000 + (i * 7919) % 9000),
       round(((s * 4999) % 2500000) / 100.0, 2),
       date((2005 + (i * 7) % 20) || '-'
            || CASE WHEN (i * 5) % 12 < 9 THEN '0' ELSE '' END || ((i * 5) % 12 + 1) || '-'
            || CASE WHEN (i * 17) % 28 < 9 THEN '0' ELSE '' END || ((i * 17) % 28 + 1))
FROM m;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000)
INSERT INTO orders (orderno, custno, saledate, amount, payment)
SELECT 100000 + i,
       1001 + (i * 7877) % 50000,
       date((2020 + (i * 3) % 5) || '-'
            || CASE WHEN (i * 7) % 12 < 9 THEN '0' ELSE '' END || ((i * 7) % 12 + 1) || '-'
            || CASE WHEN (i * 13) % 28 < 9 THEN '0' ELSE '' END || ((i * 13) % 28 + 1)),
       round(((i * 7331) % 90000) / 100.0 + 10, 2),
       CASE i % 4 WHEN 0 THEN 'Cash' WHEN 1 THEN 'Credit' WHEN 2 THEN 'Check' ELSE 'Invoice' END
FROM n;

-- What title sorting and locating use: each title that sorts on its own has
-- an index that leads with it.
CREATE INDEX customer_company ON customer (company);
CREATE INDEX customer_city ON customer (city, company);
CREATE INDEX customer_country ON customer (country, city);
CREATE INDEX customer_balance ON customer (balance);
CREATE INDEX customer_since ON customer (since);
CREATE INDEX orders_cust ON orders (custno, saledate);
CREATE INDEX orders_amount ON orders (custno, amount);

COMMIT;
ANALYZE;
