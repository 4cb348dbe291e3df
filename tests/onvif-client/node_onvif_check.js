// SPDX-License-Identifier: GPL-3.0-or-later
// A second ONVIF client for Node (the npm package node-onvif) against the
// simulated site: it must find every simulated ONVIF camera and read device
// information with the right account, and be refused with a wrong one.
//
//   node node_onvif_check.js COUNT USER PASSWORD
'use strict';
const onvif = require('node-onvif');

const [count, user, password] = [Number(process.argv[2]), process.argv[3], process.argv[4]];

function fail(message) {
    console.error('node-onvif-check: ' + message);
    process.exit(1);
}

async function information(xaddr, pass) {
    const device = new onvif.OnvifDevice({ xaddr: xaddr, user: user, pass: pass });
    // The camera's clock first: the library stamps its tokens with it.
    await device.services.device.getSystemDateAndTime();
    const reply = await device.services.device.getDeviceInformation();
    return reply.data.GetDeviceInformationResponse;
}

(async () => {
    const found = await onvif.startProbe();
    if (found.length !== count)
        fail(`found ${found.length} cameras, expected ${count}`);
    for (const camera of found) {
        const xaddr = camera.xaddrs[0];
        const info = await information(xaddr, password).catch(e => fail(`${xaddr}: ${e.message}`));
        if (!info || !info.Manufacturer || !info.SerialNumber)
            fail(`${xaddr}: no device information`);
        let refused = false;
        await information(xaddr, password + '-wrong').catch(() => { refused = true; });
        if (!refused)
            fail(`${xaddr}: a wrong password was accepted`);
        console.log(`${camera.urn} ${xaddr}: ${info.Manufacturer} ${info.Model} ${info.SerialNumber}`);
    }
    console.log(`node-onvif-check: ${found.length} cameras agree`);
    process.exit(0);
})().catch(e => fail(String(e && e.message ? e.message : e)));
