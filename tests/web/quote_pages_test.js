'use strict';
// Browser tests of the quotes pages: node quote_pages_test.js SIMSERVER WEB_DIR DATA_DIR
// Starts simserver on 127.0.0.1 with a free port, a temporary database and a fixed trading-morning clock,
// then checks the pages as the client's stock panel (880×270) shows them. Exit 77 means "skipped".

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const assert = require('assert/strict');

const [simserver, webDir, dataDir] = process.argv.slice(2).map(p => path.resolve(p));
const SKIP = 77;

function skip(why) {
    console.log('SKIPPED: ' + why);
    process.exit(SKIP);
}

let playwright;
try {
    playwright = require(path.join(webDir, 'node_modules', 'playwright-core'));
} catch (e) {
    skip('playwright-core is not installed in ' + webDir + ' (run scripts/install-deps)');
}
const browserPath = [process.env.CHROMIUM, '/usr/lib/chromium/chromium', '/usr/bin/chromium'].find(
    p => p && fs.existsSync(p));
if (!browserPath) {
    skip('chromium is not installed');
}

const servers = [];
const temporary = fs.mkdtempSync(path.join(os.tmpdir(), 'simweb-'));

/// Starts simserver and resolves with its base address once it listens.
function startServer(name, extraArgs) {
    return new Promise((resolve, reject) => {
        const child = spawn(simserver, [
            '--db', path.join(temporary, name + '.db'), '--listen', '127.0.0.1:0', '--data', dataDir,
            '--clock', 'fixed:2026-12-09T10:00:00+08:00', ...extraArgs,
        ], {stdio: ['ignore', 'pipe', 'pipe']});
        servers.push(child);
        let output = '';
        const timer = setTimeout(() => reject(new Error('simserver did not start: ' + output)), 30000);
        const read = chunk => {
            output += chunk;
            const match = /listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(output);
            if (match) {
                clearTimeout(timer);
                resolve(match[1]);
            }
        };
        child.stdout.on('data', read);
        child.stderr.on('data', chunk => { output += chunk; });
        child.on('exit', code => reject(new Error('simserver ended with ' + code + ': ' + output)));
    });
}

async function apiJson(base, what) {
    const response = await fetch(base + '/quote/api/' + what);
    assert.equal(response.status, 200, what);
    return response.json();
}

const yuan = fen => (fen / 100).toFixed(2);
const tests = [];
const test = (name, body) => tests.push({name, body});

/// Pixels of a chart's canvases that are painted (not transparent).
function paintedPixels(page, chart = '#chart') {
    return page.evaluate(chart => {
        let painted = 0;
        for (const canvas of document.querySelectorAll(chart + ' canvas')) {
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            for (let i = 3; i < data.length; i += 4) painted += data[i] > 0 ? 1 : 0;
        }
        return painted;
    }, chart);
}

test('the overview lists stocks and the indices', async ({page, base}) => {
    const overview = await apiJson(base, 'overview');
    const response = await page.goto(base + '/quote/');
    assert.equal(response.status(), 200);
    for (const list of ['gainers', 'losers', 'active']) {
        const codes = await page.$$eval('#' + list + ' a', links => links.map(a => a.getAttribute('href')));
        assert.deepEqual(codes, overview[list].map(q => '/quote/' + q.code), list);
    }
    assert.equal(await page.textContent('#index0v'), yuan(overview.indices[0].value));
    assert.match(await page.textContent('body'), /明沼综指/);
    // The composite index's intraday line: a point for every minute since 09:30, drawn beside the lists.
    assert.equal(overview.intraday.points.length, 31);
    assert.equal(overview.intraday.points.at(-1).value, overview.indices[0].value);
    await page.waitForFunction(() => document.body.dataset.trend === 'drawn', null, {timeout: 20000});
    assert.ok(await paintedPixels(page, '#trend') > 1000, 'the index chart is drawn');
    assert.ok(!await page.isVisible('#trendEmpty'));
    const chartBox = await page.locator('#trend').boundingBox();
    const listBox = await page.locator('#gainers').boundingBox();
    assert.ok(chartBox.x + chartBox.width <= listBox.x, 'the chart stands left of the lists');
    assert.ok(listBox.y < 270 - 100, 'the lists start in the panel');
    // Everything fits the panel's width: no sideways scrolling.
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
    // A code in a list opens the stock's page.
    await Promise.all([page.waitForURL('**/quote/' + overview.gainers[0].code), page.click('#gainers a')]);
    assert.equal(await page.textContent('.title'), overview.gainers[0].name);
});

test('a stock page draws its chart and book with the server\'s prices', async ({page, base}) => {
    const stock = await apiJson(base, '600000');
    const response = await page.goto(base + '/quote/600000');
    assert.equal(response.status(), 200);
    await page.waitForFunction(() => document.body.dataset.drawn === 'intraday', null, {timeout: 20000});
    assert.ok(await page.$('#chart canvas'), 'a chart canvas');
    assert.ok(await paintedPixels(page) > 2000, 'the intraday chart is drawn');
    assert.equal(await page.textContent('#last'), yuan(stock.lastFen));
    assert.equal(await page.textContent('#prevClose'), yuan(stock.prevCloseFen));
    for (let i = 0; i < 5; ++i) {
        assert.equal(await page.textContent('#ask' + i + 'p'), yuan(stock.asks[i].priceFen), 'ask ' + i);
        assert.equal(await page.textContent('#bid' + i + 'p'), yuan(stock.bids[i].priceFen), 'bid ' + i);
        assert.equal(await page.textContent('#bid' + i + 'v'), String(Math.floor(stock.bids[i].volume / 100)));
    }
    assert.match(await page.textContent('.title'), new RegExp(stock.name));

    await page.click('button[data-view="daily"]');
    await page.waitForFunction(() => document.body.dataset.drawn === 'daily', null, {timeout: 20000});
    assert.ok(await paintedPixels(page) > 2000, 'the daily chart is drawn');
    // The page keeps polling its JSON: another request arrives within a few seconds.
    const poll = await page.waitForResponse(r => r.url().includes('/quote/api/600000'), {timeout: 10000});
    assert.equal(poll.status(), 200);
});

test('an unknown code shows a clear no-such-stock page', async ({page, base}) => {
    for (const code of ['999999', 'abc']) {
        const response = await page.goto(base + '/quote/' + code);
        assert.equal(response.status(), 404, code);
        const text = await page.textContent('body');
        assert.match(text, new RegExp('没有这只股票：' + code));
        assert.doesNotMatch(text, /exception|traceback|error|terminate/i);
    }
});

test('without the chart library the stock page still shows its numbers', async ({page, bareBase}) => {
    const stock = await apiJson(bareBase, '600000');
    await page.goto(bareBase + '/quote/600000');
    await page.waitForFunction(() => document.getElementById('chart').className === 'missing');
    assert.match(await page.textContent('#chart'), /图表不可用/);
    assert.equal(await page.textContent('#last'), yuan(stock.lastFen));
    assert.equal(await page.textContent('#ask0p'), yuan(stock.asks[0].priceFen));
});

test('without the chart library the overview still shows its lists', async ({page, bareBase}) => {
    const overview = await apiJson(bareBase, 'overview');
    await page.goto(bareBase + '/quote/');
    await page.waitForFunction(() => document.getElementById('trend').className === 'missing');
    assert.match(await page.textContent('#trend'), /图表不可用/);
    assert.equal(await page.textContent('#index0v'), yuan(overview.indices[0].value));
    assert.equal(await page.locator('#gainers tr').count(), overview.gainers.length);
});

async function main() {
    let browser;
    let failed = 0;
    try {
        const [base, bareBase] = await Promise.all([
            startServer('quotes', ['--web', webDir]),
            startServer('bare', ['--web', path.join(temporary, 'no-web')]),
        ]);
        browser = await playwright.chromium.launch({executablePath: browserPath, args: ['--no-sandbox']});
        for (const {name, body} of tests) {
            const context = await browser.newContext({viewport: {width: 880, height: 270}});
            const page = await context.newPage();
            const pageErrors = [];
            page.on('pageerror', error => pageErrors.push(String(error)));
            try {
                await body({page, base, bareBase});
                assert.deepEqual(pageErrors, [], 'script errors on the page');
                console.log('ok     ' + name);
            } catch (error) {
                ++failed;
                console.log('FAILED ' + name + '\n' + (error && error.stack || error));
            }
            await context.close();
        }
    } catch (error) {
        ++failed;
        console.log('FAILED to set up: ' + (error && error.stack || error));
    } finally {
        if (browser) await browser.close();
        for (const child of servers) child.kill('SIGTERM');
        fs.rmSync(temporary, {recursive: true, force: true});
    }
    console.log(failed ? failed + ' failed' : 'all passed');
    process.exit(failed ? 1 : 0);
}

main();
