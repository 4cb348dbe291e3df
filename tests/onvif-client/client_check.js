// SPDX-License-Identifier: GPL-3.0-or-later
// A widely used ONVIF client against the simulated site: it must find every
// simulated ONVIF camera by WS-Discovery, read device information and
// network interfaces with the right account, and be refused with a wrong one.
//
//   node client_check.js COUNT USER PASSWORD
'use strict';
const onvif = require('onvif');

const [count, user, password] = [Number(process.argv[2]), process.argv[3], process.argv[4]];

function fail(message) {
    console.error('onvif-client-check: ' + message);
    process.exit(1);
}

function call(cam, method) {
    return new Promise((resolve, reject) => {
        cam[method]((err, value) => (err ? reject(err) : resolve(value)));
    });
}

function camera(xaddr, pass) {
    const url = new URL(xaddr);
    return new onvif.Cam({
        hostname: url.hostname,
        port: Number(url.port || 80),
        path: url.pathname,
        username: user,
        password: pass,
        autoconnect: false,
        timeout: 5000,
    });
}

async function check(match) {
    const xaddr = String(match.probeMatches.probeMatch.XAddrs).split(' ')[0];
    const endpoint = match.probeMatches.probeMatch.endpointReference.address;
    const cam = camera(xaddr, password);
    // The camera's clock first, so tokens are stamped with it; the
    // capabilities give the device service's address, as on connecting.
    await call(cam, 'getSystemDateAndTime');
    await call(cam, 'getCapabilities');
    const info = await call(cam, 'getDeviceInformation');
    if (!info || !info.manufacturer || !info.serialNumber)
        fail(`${endpoint}: no device information`);
    const interfaces = await call(cam, 'getNetworkInterfaces');
    const ipv4 = interfaces[0] && interfaces[0].IPv4 && interfaces[0].IPv4.config;
    const address = ipv4 && (ipv4.manual || ipv4.fromDHCP);
    if (!address || address.address !== new URL(xaddr).hostname)
        fail(`${endpoint}: network interfaces do not show ${new URL(xaddr).hostname}: ${JSON.stringify(interfaces)}`);

    const wrong = camera(xaddr, password + '-wrong');
    await call(wrong, 'getSystemDateAndTime');
    wrong.uri = cam.uri;
    let refused = false;
    try {
        await call(wrong, 'getDeviceInformation');
    } catch (err) {
        refused = true;
    }
    if (!refused)
        fail(`${endpoint}: a wrong password was accepted`);
    console.log(`${endpoint} ${xaddr}: ${info.manufacturer} ${info.model} ${info.serialNumber}, ${address.address}`);
}

onvif.Discovery.on('error', () => {});
onvif.Discovery.probe({ timeout: 3000, resolve: false }, async (err, matches) => {
    if (err && (!matches || matches.length === 0))
        fail('discovery failed: ' + err);
    if (matches.length !== count)
        fail(`found ${matches.length} cameras, expected ${count}`);
    try {
        for (const match of matches)
            await check(match);
    } catch (e) {
        fail(String(e && e.message ? e.message : e));
    }
    console.log(`onvif-client-check: ${matches.length} cameras agree`);
    process.exit(0);
});
