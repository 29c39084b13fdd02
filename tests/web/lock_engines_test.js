// Every npm package the project locks must run on the oldest Node.js that scripts/install-deps can leave
// on a machine: Debian 12's (18.19). A lock update that needs a newer Node fails here, not on a new machine.
'use strict';
const fs = require('fs');
const path = require('path');

const webDir = path.resolve(process.argv[2]);
const semver = require(path.join(webDir, 'node_modules', 'semver'));
const oldestNode = '18.19.0';

const lock = JSON.parse(fs.readFileSync(path.join(webDir, 'package-lock.json'), 'utf8'));
const refused = [];
let checked = 0;
for (const [where, entry] of Object.entries(lock.packages || {})) {
    const range = entry.engines && entry.engines.node;
    if (!where || !range) {
        continue;
    }
    ++checked;
    if (!semver.satisfies(oldestNode, range)) {
        refused.push(`${where.replace(/^node_modules\//, '')}@${entry.version} needs node ${range}`);
    }
}
for (const line of refused) {
    console.log(`FAIL ${line}, Debian 12 has ${oldestNode}`);
}
console.log(`${checked - refused.length} passed, ${refused.length} failed`);
process.exit(refused.length === 0 ? 0 : 1);
