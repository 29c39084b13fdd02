"""A contest's students on the trading service: each simulated student logs in as the client does and then
uses it the way a lesson does, with think times: quotes and lists most, market orders, pre-orders and
cancels, the heartbeat and the announcements.

Every call is the client's SOAP 1.2 request (the same envelope, header and content type). A SOAP fault, an
HTTP error, an answer that cannot be read, a failed login or an order the service refuses counts as a
failure, with its text.

Students are the users `simserver addstudents PREFIX COUNT PASSWORD --starter-holdings` registered (without
starter holdings nothing bought today can be sold until tomorrow, so the sales are skipped); the N-th
simulated user logs in as PREFIX000N (wrapping around past COUNT). Options (or the environment variables named):
  --student-prefix (CONTEST_PREFIX, default stu), --student-count (CONTEST_STUDENTS, default 2000),
  --student-password (CONTEST_PASSWORD, default contest1), --think-min/--think-max seconds (3 and 12).

Step load: with CONTEST_STEPS=100,200,400 (and CONTEST_STEP_SECONDS, default 120) the run holds each user
count in turn, then measures each step from CONTEST_SETTLE_SECONDS (default 15) after its users have all arrived
(their logins and first calls done) and prints the latency of each and
the most users held at p99 < CONTEST_P99_MS (default 200) with under 1% failures; CONTEST_STEP_REPORT names a
file that gets the same lines.
"""

import csv
import datetime
import itertools
import os
import random
import time
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape

from locust import FastHttpUser, LoadTestShape, events, task

NAMESPACE = "http://brightfen.com/webservice/"
SOAP = "http://www.w3.org/2003/05/soap-envelope"
ENDPOINT = "/webservice/service.asmx"
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "stocks.csv")


@events.init_command_line_parser.add_listener
def add_options(parser):
    parser.add_argument("--student-prefix", env_var="CONTEST_PREFIX", default="stu", help="student names' prefix")
    parser.add_argument("--student-count", env_var="CONTEST_STUDENTS", type=int, default=2000,
                        help="students registered")
    parser.add_argument("--student-password", env_var="CONTEST_PASSWORD", default="contest1",
                        help="their password")
    parser.add_argument("--think-min", type=float, default=3.0, help="shortest think time (s)")
    parser.add_argument("--think-max", type=float, default=12.0, help="longest think time (s)")


def header_password(name, day):
    """The header's password: the GBK name mixed with the date as "%4d%02d%2d" (the day space-padded)."""
    key = f"{day.year:4d}{day.month:02d}{day.day:2d}".encode("ascii")
    return "".join(f"{b ^ key[min(i, 7)]:02X}" for i, b in enumerate(name.encode("gbk")))


def envelope(operation, parameters, header):
    fields = "".join(f"<{name}>{escape(str(value))}</{name}>" for name, value in parameters)
    return (
        '<?xml version="1.0" encoding="utf-8"?>'
        f'<soap12:Envelope xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
        f'xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:soap12="{SOAP}">'
        f'<soap12:Header><MyHeader xmlns="{NAMESPACE}"><Username>vevidera</Username>'
        f"<Password>{header}</Password></MyHeader></soap12:Header>"
        f'<soap12:Body><{operation} xmlns="{NAMESPACE}">{fields}</{operation}></soap12:Body>'
        "</soap12:Envelope>"
    ).encode("utf-8")


def load_stocks():
    """Ordinary main-board stocks of 3 to 30 yuan: a student's buys fit the cash many times over."""
    stocks = []
    with open(DATA, encoding="utf-8") as file:
        for row in csv.DictReader(file):
            name = row["name"]
            if row["board"] == "main" and not name.startswith(("S", "*S")) and 3 <= float(row["last_close"]) <= 30:
                stocks.append(row["code"])
    return stocks


STOCKS = load_stocks()
STUDENT_NUMBERS = itertools.count(1)


def child(element, name):
    return None if element is None else element.find(f"{{{NAMESPACE}}}{name}")


def text(element, name, default=""):
    found = child(element, name)
    return default if found is None or found.text is None else found.text


def decimals(element, name):
    found = child(element, name)
    return [] if found is None else [float(d.text or 0) for d in found.findall(f"{{{NAMESPACE}}}decimal")]


class Refused(Exception):
    pass


class Student(FastHttpUser):
    # geventhttpclient: several times cheaper a request than requests, so one Python process on a core
    # shared with the servers measures them rather than itself.
    connection_timeout = 60.0
    network_timeout = 60.0

    def wait_time(self):
        options = self.environment.parsed_options
        low = getattr(options, "think_min", 3.0)
        return random.uniform(low, max(low, getattr(options, "think_max", 12.0)))

    def on_start(self):
        options = self.environment.parsed_options
        number = (next(STUDENT_NUMBERS) - 1) % max(1, options.student_count) + 1
        width = max(4, len(str(options.student_count)))
        self.name = f"{options.student_prefix}{number:0{width}d}"
        self.account = None
        self.logged_in = False
        self.log_in(options.student_password)

    # -- the wire -------------------------------------------------------------------------------------------

    def call(self, label, operation, *parameters, anonymous=False, check=None, parse=True):
        """One SOAP call named `label` in the statistics; returns the result element. A fault, an HTTP error,
        an unreadable answer or check(result) returning a text marks the request failed with that text.
        parse=False, for answers nobody reads: only the status and the absence of a fault are checked (a
        ranking is 200 KB of XML; parsing it would cost the load generator more than the service)."""
        header = "" if anonymous else header_password(self.name, datetime.date.today())
        content_type = f'application/soap+xml; charset="utf-8";action="{NAMESPACE}{operation}"'
        with self.client.post(ENDPOINT, data=envelope(operation, parameters, header), name=label,
                              headers={"Content-Type": content_type}, catch_response=True) as response:
            if not parse:
                content = response.content or b""
                if response.status_code != 200 or b"Fault>" in content or b"Response" not in content:
                    response.failure(f"HTTP {response.status_code}: {content[:200]!r}")
                else:
                    response.success()
                return None
            try:
                root = ElementTree.fromstring(response.content)
            except ElementTree.ParseError:
                response.failure(f"HTTP {response.status_code}, not XML: {response.text[:120]!r}")
                return None
            body = root.find(f"{{{SOAP}}}Body")
            answer = body[0] if body is not None and len(body) else None
            if answer is None:
                response.failure(f"HTTP {response.status_code}, an envelope without a body")
                return None
            if answer.tag == f"{{{SOAP}}}Fault":
                reason = answer.find(f"{{{SOAP}}}Reason/{{{SOAP}}}Text")
                response.failure(f"SOAP fault: {reason.text if reason is not None else '(no reason)'}")
                return None
            if response.status_code != 200:
                response.failure(f"HTTP {response.status_code}")
                return None
            result = child(answer, f"{operation}Result")
            problem = check(result) if check else None
            if problem:
                response.failure(problem)
                return None
            response.success()
            return result

    @staticmethod
    def accepted(what):
        """For the Boolean answers of orders: false is the service refusing it."""
        return lambda result: None if result is not None and (result.text or "").strip() == "true" \
            else f"{what} refused"

    def log_in(self, password):
        def login_problem(result):
            if result is None:
                return "no login answer"
            if text(result, "errCode", "-1") != "0":
                return f"login refused: {text(result, 'information')}"
            return None

        result = self.call("login", "checkLoginNew201003", ("userName", self.name), ("userPassword", password),
                           anonymous=True, check=login_problem)
        if result is None:
            return
        accounts = child(result, "acountList")
        first = child(accounts, "AccountInfo")
        self.account = text(first, "accountID") or None
        self.logged_in = self.account is not None
        # What the login window asks next.
        self.call("heartbeat", "SendHeart200907", ("username", self.name), parse=False)
        self.call("login: team", "Group_getGroupByAdminName", ("userName", self.name), parse=False)

    # -- what a student does ----------------------------------------------------------------------------------

    def quote(self, code=None):
        return self.call("quote", "getHangQing_v3", ("label", code or random.choice(STOCKS)))

    @task(30)
    def look_at_a_quote(self):
        self.quote()

    @task(10)
    def holdings(self):
        if self.logged_in:
            self.call("holdings", "ChiGU_query_DataSet4BCB", ("userID", self.account), parse=False)

    @task(8)
    def trade_log(self):
        if self.logged_in:
            self.call("trade log", "JiaoYiLiuShui_query_DataSet4BCB", ("userID", self.account), ("OnlyTOP30", "true"), parse=False)

    @task(8)
    def pre_order_list(self):
        if self.logged_in:
            self.call("pre-orders", "MaiDan_getlist", ("userID", self.account), parse=False)

    @task(3)
    def rankings(self):
        self.call("rankings", "Group_query_GroupData_Account4BCB", ("accountName", "免费账户"),
                  ("type", random.randint(0, 4)), parse=False)

    @task(6)
    def heartbeat(self):
        self.call("heartbeat", "SendHeart200907", ("username", self.name), parse=False)

    @task(6)
    def announcements(self):
        self.call("announcements", "getGongGao", parse=False)

    @task(6)
    def buy(self):
        """The buy pane: the stock's quote, then 100 shares at the market."""
        if not self.logged_in:
            return
        quote = self.quote()
        asks = decimals(quote, "m_fSellPrice")
        if not asks or asks[0] <= 0:
            return  # limit-up or suspended: the pane offers no buy
        self.call("buy (market)", "DOBuyNow_vip", ("stockcode", text(quote, "m_szLabel")),
                  ("stockname", text(quote, "m_szName")), ("buyprince", f"{asks[0]:.2f}"), ("buycount", "100"),
                  ("userid", self.account), ("loginname", self.name), ("isquanzheng", "0"), ("leibei", "实时买入"),
                  ("isvip", "0"), ("sourceID", "0"), check=self.accepted("buy"))

    def sellable(self):
        """The sell pane's list: (code, name, shares that can be sold now)."""
        result = self.call("holdings (sellable)", "ChiGu_getChiGuInfoLst_forSell", ("userID", self.account))
        found = []
        for row in [] if result is None else result:
            count = int(text(row, "num_CanSell", "0") or 0)
            if count > 0:
                found.append((text(row, "label"), text(row, "name"), count))
        return found

    @task(4)
    def sell(self):
        """The sell pane: what can be sold (shares bought today wait a day), then part of one at the market."""
        if not self.logged_in:
            return
        holdings = self.sellable()
        if not holdings:
            return
        code, name, count = random.choice(holdings)
        quote = self.quote(code)
        bids = decimals(quote, "m_fBuyPrice")
        if not bids or bids[0] <= 0:
            return
        self.call("sell (market)", "DOSellNow", ("stockcode", code), ("stockname", name),
                  ("sellprince", f"{bids[0]:.2f}"), ("sellcount", str(min(count, 100))), ("userid", self.account),
                  ("loginname", self.name), ("leibei", "实时卖出"), ("sourceID", "0"), ("isvip", "0"),
                  check=self.accepted("sell"))

    @task(4)
    def pre_order_buy(self):
        """A limit buy a little under the market, inside the day's band: it waits for the market to come down."""
        if not self.logged_in:
            return
        quote = self.quote()
        bids = decimals(quote, "m_fBuyPrice")
        last_close = float(text(quote, "m_fLastClose", "0") or 0)
        if not bids or bids[0] <= 0 or last_close <= 0:
            return
        price = max(bids[0] * random.uniform(0.97, 1.0), last_close * 0.905)
        self.call("pre-order buy", "DOBuyPre", ("stockcode", text(quote, "m_szLabel")),
                  ("stockname", text(quote, "m_szName")), ("buyprince", f"{price:.2f}"), ("buycount", "100"),
                  ("userid", self.account), ("loginname", self.name), ("isvip", "0"),
                  check=self.accepted("pre-order buy"))

    @task(1)
    def pre_order_sell(self):
        """A limit sell a little over the market, inside the day's band."""
        if not self.logged_in:
            return
        holdings = self.sellable()
        if not holdings:
            return
        code, name, count = random.choice(holdings)
        quote = self.quote(code)
        asks = decimals(quote, "m_fSellPrice")
        last_close = float(text(quote, "m_fLastClose", "0") or 0)
        if not asks or asks[0] <= 0 or last_close <= 0:
            return
        price = min(asks[0] * random.uniform(1.0, 1.03), last_close * 1.095)
        self.call("pre-order sell", "DOSellPre", ("stockcode", code), ("stockname", name),
                  ("sellprince", f"{price:.2f}"), ("sellcount", str(min(count, 100))), ("userid", self.account),
                  ("loginname", self.name), ("isvip", "0"), check=self.accepted("pre-order sell"))

    @task(3)
    def cancel(self):
        """The cancel pane: the waiting pre-orders, then the oldest one cancelled."""
        if not self.logged_in:
            return
        result = self.call("pre-orders", "MaiDan_getlist", ("userID", self.account), parse=False)
        waiting = [] if result is None else list(result)
        if not waiting:
            return
        order = min(waiting, key=lambda row: int(text(row, "SourceID", "0") or 0))
        self.call("cancel", "DOCheDan", ("stockcode", text(order, "label")), ("stockname", text(order, "name")),
                  ("DongJieZiJin", text(order, "dongJieZiJin", "0")), ("count", text(order, "guPiaoCount", "0")),
                  ("userID", self.account), ("SourceID", text(order, "SourceID")), ("leibie", text(order, "leibie")),
                  ("jieGuo", "用户撤单"), check=self.accepted("cancel"))


# -- the step load ----------------------------------------------------------------------------------------------

if os.environ.get("CONTEST_STEPS"):
    STEP_USERS = [int(n) for n in os.environ["CONTEST_STEPS"].split(",") if n.strip()]
    STEP_SECONDS = float(os.environ.get("CONTEST_STEP_SECONDS", "120"))
    SETTLE_SECONDS = float(os.environ.get("CONTEST_SETTLE_SECONDS", "15"))
    P99_LIMIT_MS = float(os.environ.get("CONTEST_P99_MS", "200"))
    # Per step: the response times and failures seen once all its users were running.
    step_samples = {users: [] for users in STEP_USERS}
    step_failures = {users: 0 for users in STEP_USERS}
    step_window = {}
    step_arrived = {}

    class StepLoad(LoadTestShape):
        """Holds each user count of CONTEST_STEPS for CONTEST_STEP_SECONDS, then stops."""

        def tick(self):
            run_time = self.get_run_time()
            step = int(run_time // STEP_SECONDS)
            if step >= len(STEP_USERS):
                return None
            users = STEP_USERS[step]
            # Users arrive at up to 50 a second (logins hash passwords); the rest of the step is measured.
            return users, min(50.0, max(1.0, users / 10.0))

    @events.request.add_listener
    def count_in_step(request_type, name, response_time, response_length, exception=None, context=None, **_):
        environment = getattr(count_in_step, "environment", None)
        runner = environment.runner if environment is not None else None
        if runner is None or environment.shape_class is None:
            return
        run_time = environment.shape_class.get_run_time()
        step = int(run_time // STEP_SECONDS)
        if step >= len(STEP_USERS):
            return
        users = STEP_USERS[step]
        if runner.user_count < users:
            step_arrived.pop(users, None)
            return  # still arriving
        # The last logins and the first calls of the new students settle before the step is measured.
        arrived = step_arrived.setdefault(users, time.time())
        if time.time() - arrived < SETTLE_SECONDS:
            return
        window = step_window.setdefault(users, [time.time(), time.time()])
        window[1] = time.time()
        step_samples[users].append(response_time)
        if exception is not None:
            step_failures[users] += 1

    @events.init.add_listener
    def remember_environment(environment, **_):
        count_in_step.environment = environment

    def percentile(ordered, fraction):
        return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))] if ordered else float("nan")

    @events.quitting.add_listener
    def report_steps(environment, **_):
        lines = ["users  requests/s  p50 ms  p95 ms  p99 ms  failures"]
        sustained = 0
        held = True
        for users in STEP_USERS:
            ordered = sorted(step_samples[users])
            start, end = step_window.get(users, (0.0, 0.0))
            rate = len(ordered) / (end - start) if end > start else 0.0
            failed = step_failures[users] / len(ordered) if ordered else 1.0
            p99 = percentile(ordered, 0.99)
            lines.append(f"{users:5d}  {rate:10.1f}  {percentile(ordered, 0.50):6.0f}  "
                         f"{percentile(ordered, 0.95):6.0f}  {p99:6.0f}  {failed:8.2%}")
            # Held means this step and every one before it kept the limit.
            held = held and bool(ordered) and p99 < P99_LIMIT_MS and failed < 0.01
            if held:
                sustained = users
        lines.append(f"sustained at p99 < {P99_LIMIT_MS:.0f} ms: {sustained} users")
        print("\n".join(lines))
        if os.environ.get("CONTEST_STEP_REPORT"):
            with open(os.environ["CONTEST_STEP_REPORT"], "w", encoding="utf-8") as file:
                file.write("\n".join(lines) + "\n")
