"use strict";
const worker = new Worker("worker.js");
worker.onmessage = (event) => { window.rounds = event.data; };
