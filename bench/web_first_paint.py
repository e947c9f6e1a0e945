#!/usr/bin/python3
"""First paint of the engineer's page in Chromium headless, on loopback.

    web_first_paint.py URL [RUNS]

Loads URL in a fresh Chromium (Debian's chromium and chromedriver, through Selenium), then
RUNS more times (default 7) in the same browser, and prints "name value unit" lines: the
first load's first-contentful-paint (cold: a new browser process and profile), and the
median and largest of the later loads. The time is the browser's own (the Performance API's
paint entry: from the start of the navigation to the first text or image painted).
"""
import statistics
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def first_contentful_paint(driver, deadline_s=10.0):
    """The page's first-contentful-paint in ms, waited for up to deadline_s."""
    end = time.monotonic() + deadline_s
    while time.monotonic() < end:
        fcp = driver.execute_script(
            "const e = performance.getEntriesByName('first-contentful-paint');"
            "return e.length ? e[0].startTime : null;")
        if fcp is not None:
            return float(fcp)
        time.sleep(0.02)
    raise RuntimeError("no first-contentful-paint within %.0f s" % deadline_s)


def main():
    url = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,800",
                "--disable-extensions", "--no-first-run"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.get(url)
        cold = first_contentful_paint(driver)
        warm = []
        for _ in range(runs):
            # A new document each time: the Performance API's entries are per document.
            driver.get("about:blank")
            driver.get(url)
            warm.append(first_contentful_paint(driver))
    finally:
        driver.quit()
    print("page_first_contentful_paint_cold %.1f ms" % cold)
    print("page_first_contentful_paint_median %.1f ms" % statistics.median(warm))
    print("page_first_contentful_paint_max %.1f ms" % max(warm))
    return 0


if __name__ == "__main__":
    sys.exit(main())
