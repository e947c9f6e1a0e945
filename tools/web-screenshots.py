#!/usr/bin/python3
"""Screenshots of the engineer's page for the docs, in Chromium headless through Selenium.

    web-screenshots.py URL OUTDIR [TOKEN]

Writes OUTDIR/web-desktop.png (1280 x 800) and OUTDIR/web-phone.png (360 x 740, as a phone
shows it), each once every unit card has its state. With TOKEN the page is logged in first.
Reduce them afterwards: convert IN -strip -colors 256 PNG8:OUT
"""
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


def wait_for(driver, script, seconds=15.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if driver.execute_script(script):
            return
        time.sleep(0.1)
    raise RuntimeError("page not ready: " + script)


def main():
    url, outdir = sys.argv[1], sys.argv[2]
    token = sys.argv[3] if len(sys.argv) > 3 else None
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,800",
                "--hide-scrollbars", "--force-device-scale-factor=1"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.get(url)
        if token:
            wait_for(driver, "return !document.getElementById('login').hidden")
            driver.find_element(By.ID, "token").send_keys(token + "\n")
        # Every card has its state and its preset list.
        wait_for(driver, "const c = document.querySelectorAll('#units > *');"
                         "return c.length > 0 && document.querySelectorAll('#units tbody tr').length >= 103 * c.length;")
        time.sleep(1.0)
        # Each preset list scrolled to the preset playing, as an operator would look for it.
        driver.execute_script(
            "for (const box of document.querySelectorAll('.presets-box')) {"
            "  const row = box.querySelector('tr.playing');"
            "  if (row) box.scrollTop = row.offsetTop - box.clientHeight / 2; }")
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})
        driver.save_screenshot(outdir + "/web-desktop.png")
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 360, "height": 740, "deviceScaleFactor": 1, "mobile": True})
        time.sleep(0.5)
        driver.save_screenshot(outdir + "/web-phone.png")
    finally:
        driver.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main())
