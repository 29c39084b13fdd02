#!/usr/bin/env python3
"""Calls a running simserver through zeep, a SOAP stack written elsewhere, with the WSDL the server serves.

Usage: zeep_interop.py PATH/TO/simserver
Starts the server on a free loopback port with a temporary database, then logs in, reads a quote and the
cash, and buys, all through zeep. Exits non-zero on the first mismatch.
"""
import datetime
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import zeep
from zeep.transports import Transport


def header_password(name, day):
    key = f"{day.year:4d}{day.month:02d}{day.day:2d}".encode("ascii")
    data = name.encode("gbk")
    return "".join(f"{b ^ key[min(i, 7)]:02X}" for i, b in enumerate(data))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def check(condition, what):
    if not condition:
        print("FAILED:", what)
        sys.exit(1)
    print("ok:", what)


def main():
    server = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        db = os.path.join(folder, "sim.db")
        subprocess.run([server, "adduser", "zed", "zed123", "--db", db], check=True, stdout=subprocess.DEVNULL)
        port = free_port()
        base = f"http://127.0.0.1:{port}/webservice/service.asmx"
        process = subprocess.Popen([server, "--db", db, "--listen", f"127.0.0.1:{port}", "--clock", "always-open",
                                    "--seed", "5"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(200):
                try:
                    urllib.request.urlopen(base + "?WSDL", timeout=2).read()
                    break
                except OSError:
                    time.sleep(0.05)
            client = zeep.Client(base + "?WSDL", transport=Transport(timeout=10, operation_timeout=10))
            header_type = client.get_element("{http://brightfen.com/webservice/}MyHeader")

            def as_user(name):
                password = header_password(name, datetime.date.today()) if name else ""
                return [header_type(Username="vevidera", Password=password)]

            servers = client.service.getServerList(_soapheaders=as_user(""))
            check(len(servers) >= 1 and servers[0].url, "getServerList lists this server")

            login = client.service.checkLoginNew201003("zed", "zed123", _soapheaders=as_user(""))
            check(login.errCode == 0, "checkLoginNew201003 accepts the user")
            account = str(login.acountList.AccountInfo[0].accountID)
            wrong = client.service.checkLoginNew201003("zed", "nope", _soapheaders=as_user(""))
            check(wrong.errCode != 0 and wrong.information, "a wrong password is refused with a reason")

            quote = client.service.getHangQing_v3("600000", _soapheaders=as_user("zed"))
            check(quote.m_szLabel == "600000" and len(quote.m_fSellPrice.decimal) == 5, "getHangQing_v3 has 5 levels")

            cash = client.service.getAccountValueByFieldName(account, "现金余额", "decimal", _soapheaders=as_user("zed"))
            check(cash == "100000.00", "the new account holds 100000.00")

            bought = client.service.DOBuyNow_vip("600000", quote.m_szName, str(quote.m_fSellPrice.decimal[0]), "100",
                                                 account, "zed", "0", "实时买入", "0", "0",
                                                 _soapheaders=as_user("zed"))
            check(bought in (True, False), "DOBuyNow_vip answers a boolean")
            try:
                client.service.getAccountValueByFieldName(account, "现金余额", "decimal", _soapheaders=as_user(""))
                check(False, "an account is not readable before login")
            except zeep.exceptions.Fault as fault:
                check(bool(fault.message), "an account read before login is a SOAP fault")
        finally:
            process.terminate()
            process.wait(10)


if __name__ == "__main__":
    main()
