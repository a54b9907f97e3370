#!/usr/bin/python3
"""The day rows of every issue with data, computed with sqlite3 and pandas from
the same store velkora-rows reads: the latest bar, the change against the
close before it (made comparable on an ex-rights day), the volume in shares and
the year window's high and low with their dates. Written as one would write it
with pandas; bench_rows times it beside velkora-rows. Prints CSV."""
import sqlite3
import sys

import numpy as np
import pandas as pd

BAR = np.dtype([("open", "<u2"), ("high", "<u2"), ("low", "<u2"), ("close", "<u2"),
                ("volume", "<u2"), ("ratio", "<i4")])
SCAN_LIMIT = 300  # the longest year window of day bars


def year_window_length(dates):
    # January to March: this year and the whole previous one; later: this year.
    y0, m0 = dates[0] // 10000, dates[0] // 100 % 100
    oldest = y0 - 1 if 1 <= m0 <= 3 else y0
    looked = min(SCAN_LIMIT if m0 <= 3 else SCAN_LIMIT + 1, len(dates))
    for i in range(looked):
        if dates[i] // 10000 < oldest:
            return i
    return SCAN_LIMIT


def main(store):
    db = sqlite3.connect(f"file:{store}?mode=ro", uri=True)
    dates = pd.read_sql_query("SELECT date FROM trading_dates WHERE period = 1 ORDER BY pos", db)["date"].to_numpy()
    issues = pd.read_sql_query(
        "SELECT code, data_no, price_scale, unit_exponent FROM issues WHERE data_no > 0", db)
    blobs = pd.read_sql_query("SELECT data_no, bars FROM bars WHERE period = 1", db)
    # Every issue's blob in one array: one frame of all bars, newest first per issue.
    counts = blobs["bars"].map(len).to_numpy() // BAR.itemsize
    bars = pd.DataFrame(np.frombuffer(b"".join(blobs["bars"]), dtype=BAR))
    bars["data_no"] = np.repeat(blobs["data_no"].to_numpy(), counts)
    starts = np.repeat(np.cumsum(counts) - counts, counts)
    bars["pos"] = np.arange(len(bars)) - starts  # 0 = newest
    bars["date"] = dates[bars["pos"].to_numpy()]

    last = bars[bars["pos"] == 0].set_index("data_no")
    prev = bars[bars["pos"] == 1].set_index("data_no")["close"].reindex(last.index)
    adjusted = np.where(last["ratio"] != 0, np.round(prev * last["ratio"] / 100000.0), prev)
    change = (last["close"] - adjusted).where(prev.notna())

    # The window runs from the newest adjustment inside it (or its oldest bar)
    # to the latest bar; of equal highs or lows the older one counts.
    n = year_window_length(dates)
    window = bars[bars["pos"] < n]
    restart = window[(window["ratio"] != 0) & (window["pos"] >= 1)].groupby("data_no")["pos"].min()
    oldest = window.groupby("data_no")["pos"].max()
    cut = restart.reindex(oldest.index).fillna(oldest)
    window = window[window["pos"] <= window["data_no"].map(cut)]
    window = window.sort_values(["data_no", "pos"], ascending=[True, False])
    high = window.loc[window.groupby("data_no")["high"].idxmax(), ["data_no", "high", "date"]].set_index("data_no")
    low = window.loc[window.groupby("data_no")["low"].idxmin(), ["data_no", "low", "date"]].set_index("data_no")

    rows = issues.set_index("data_no").join(last[["open", "high", "low", "close", "volume"]], how="inner")
    scale = 10.0 ** -rows["price_scale"].where(rows["price_scale"] != 255, 0)
    rows["change"] = change
    rows["shares"] = rows["volume"] * 10.0 ** rows["unit_exponent"].clip(upper=6)
    rows["year_high"] = high["high"] * scale
    rows["year_high_date"] = high["date"]
    rows["year_low"] = low["low"] * scale
    rows["year_low_date"] = low["date"]
    for column in ("open", "high", "low", "close", "change"):
        rows[column] = rows[column] * scale
    rows.sort_values("code").to_csv(sys.stdout, index=False,
                                    columns=["code", "open", "high", "low", "close", "change", "shares",
                                             "year_high", "year_high_date", "year_low", "year_low_date"])


if __name__ == "__main__":
    main(sys.argv[1])
