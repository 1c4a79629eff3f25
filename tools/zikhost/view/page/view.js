// The live view's page: the newest frame as soon as the last one is shown, the figures once a
// second, the features on demand. Every request carries the token the page was opened with.
"use strict";

const token = new URLSearchParams(location.search).get("token") || "";
const $ = (id) => document.getElementById(id);

function url(path, fields = {}) {
  const query = new URLSearchParams({ token, ...fields });
  return path + "?" + query.toString();
}

async function post(path, fields) {
  const response = await fetch(url(path, fields), { method: "POST" });
  return response.json();
}

// --- the image: one request at a time, each for a frame newer than the one shown ---
let shownFrame = 0;
let shownTimes = [];
let lastObjectUrl = null;
const openedAt = performance.now();

async function nextFrame() {
  try {
    const response = await fetch(url("frame.jpg", { after: shownFrame }));
    if (response.status === 200) {
      const number = Number(response.headers.get("X-Frame-Number"));
      const blob = await response.blob();
      const objectUrl = URL.createObjectURL(blob);
      // Decoded off screen, then put in place: the image shown is always a whole frame.
      const image = new Image();
      image.src = objectUrl;
      await image.decode();
      image.id = "live";
      image.alt = $("live").alt;
      image.dataset.frame = String(number);
      $("live").replaceWith(image);
      if (lastObjectUrl) URL.revokeObjectURL(lastObjectUrl);
      lastObjectUrl = objectUrl;
      if (number !== shownFrame) shownTimes.push(performance.now());
      shownFrame = number;
      $("image-note").textContent = "";
    } else if (response.status !== 503) {
      $("image-note").textContent = await response.text();
    }
  } catch (error) {
    $("image-note").textContent = "zikhost does not answer: " + error;
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
  setTimeout(nextFrame, 0);
}

// --- the figures and the histogram ---
function fixed(value, digits) { return Number(value).toFixed(digits); }

// Counts on a logarithmic scale (one count is visible beside a million), values 0..255 along the
// bottom with ticks at every 64; the highest count is named in the canvas's title.
const plotHeight = 100;  // the bars; the canvas's rows below it hold the axis

function drawHistogram(histogram) {
  const canvas = $("histogram");
  const context = canvas.getContext("2d");
  context.clearRect(0, 0, canvas.width, canvas.height);
  if (!histogram) return;
  const colours = histogram.length === 1 ? ["#333"] : ["rgba(220,0,0,0.6)", "rgba(0,160,0,0.6)", "rgba(0,0,220,0.6)"];
  let highest = 1;
  for (const bins of histogram) for (const count of bins) highest = Math.max(highest, count);
  const scale = Math.log10(highest + 1);
  histogram.forEach((bins, channel) => {
    context.fillStyle = colours[channel];
    bins.forEach((count, value) => {
      const height = count > 0 ? Math.max(1, Math.round((Math.log10(count + 1) / scale) * plotHeight)) : 0;
      context.fillRect(value, plotHeight - height, 1, height);
    });
  });
  context.fillStyle = "#666";
  context.fillRect(0, plotHeight, 256, 1);
  context.font = "9px sans-serif";
  for (const value of [0, 64, 128, 192, 255]) {
    context.fillRect(value, plotHeight, 1, 4);
    context.fillText(String(value), Math.min(value, 256 - 16), plotHeight + 13);
  }
  canvas.title = "counts from 1 to " + highest + " on a logarithmic scale";
}

async function refreshStatus() {
  try {
    const status = await (await fetch(url("status"))).json();
    $("channel").textContent = "· channel " + status.channel;
    $("fps").textContent = fixed(status.framesPerSecond, 1);
    $("mbps").textContent = fixed(status.megabytesPerSecond, 1);
    const between = status.betweenFrames;
    $("between").textContent = between.known
      ? `${fixed(between.medianMs, 3)} ms (min ${fixed(between.minMs, 3)}, max ${fixed(between.maxMs, 3)})`
      : between.why;
    $("frames").textContent = status.frames;
    // Frames the camera made that never came, from the gaps in their timestamps.
    $("lost").textContent = status.lost < 0 ? "not known (no timestamps)" : String(status.lost);
    // The adapter's own counts, which it takes at each stop.
    const a = status.adapter;
    $("adapter").textContent = a.whyNot !== undefined
      ? a.whyNot
      : `${a.received} received, ${a.complete} complete, ${a.incomplete} incomplete` +
        (a.lost !== undefined ? `, ${a.lost} lost` : "") + ` (at ${a.stops === 1 ? "the stop" : `${a.stops} stops`})`;
    $("state").textContent = status.state;
    // An image that stands still says so and why, instead of looking frozen.
    $("quiet").textContent = status.noFrames || "";
    if (status.frame) {
      const f = status.frame;
      $("image").textContent = `${f.width} × ${f.height} ${f.type}, frame ${f.number}`;
    }
    // The frames this page showed in the last two seconds (or since it was opened).
    const now = performance.now();
    shownTimes = shownTimes.filter((t) => now - t < 2000);
    const span = Math.min(2000, now - openedAt) / 1000;
    $("shown").textContent = fixed(span > 0 ? shownTimes.length / span : 0, 1) + " frames/s here (" + status.encoder + ")";
    $("run").textContent = status.running ? "Stop" : "Start";
    $("run").dataset.running = String(status.running);
    drawHistogram(status.histogram);
  } catch (error) {
    $("fps").textContent = "–";
  }
}

// --- the features ---
// A cell is emptied when its request goes out, so an answer on the page is always the latest
// request's, never the one before it.
async function answer(cell, request) {
  cell.textContent = "";
  cell.className = "answer";
  const result = await request;
  cell.textContent = result.text;
  cell.className = "answer" + (result.ok ? "" : " error");
  return result;
}

function editor(feature) {
  if (feature.type === "enumeration") {
    const select = document.createElement("select");
    for (const entry of feature.entries || []) {
      const option = document.createElement("option");
      option.value = option.textContent = entry;
      option.selected = entry === feature.value;
      select.append(option);
    }
    return select;
  }
  const input = document.createElement("input");
  input.value = feature.value ?? "";
  return input;
}

function featureRow(feature) {
  const row = document.createElement("tr");
  row.dataset.feature = feature.name;
  const cells = [feature.name, feature.type, (feature.readable ? "R" : "-") + (feature.writable ? "W" : "-")].map((text) => {
    const cell = document.createElement("td");
    cell.textContent = text;
    cell.title = feature.description || "";
    return cell;
  });
  const valueCell = document.createElement("td");
  const answerCell = document.createElement("td");
  answerCell.className = "answer";
  if (feature.type === "command") {
    const button = document.createElement("button");
    button.textContent = "Run";
    button.disabled = !feature.writable;
    button.onclick = () => answer(answerCell, post("command", { name: feature.name }));
    valueCell.append(button);
  } else if (feature.writable) {
    const input = editor(feature);
    const button = document.createElement("button");
    button.textContent = "Set";
    const write = async (fields = {}) => {
      const result = await answer(answerCell, post("feature", { name: feature.name, value: input.value, ...fields }));
      if (result.value !== undefined && input.tagName === "INPUT") input.value = result.value;
      // A change of the image size while streaming: offered as stop, write, start.
      if (result.restartOffered) {
        const again = document.createElement("button");
        again.textContent = "Stop, write, start";
        again.onclick = () => write({ restart: "1" });
        answerCell.append(" ", again);
      }
    };
    button.onclick = () => write();
    input.onkeydown = (event) => { if (event.key === "Enter") write(); };
    valueCell.append(input, " ", button);
  } else {
    valueCell.textContent = feature.error ? "(" + feature.error + ")" : (feature.value ?? "");
  }
  row.append(...cells, valueCell, answerCell);
  return row;
}

async function loadFeatures() {
  const body = $("features").querySelector("tbody");
  const result = await (await fetch(url("features"))).json();
  body.replaceChildren(...(result.features || []).map(featureRow));
  if (!result.ok) body.textContent = result.text;
  if (result.retry) setTimeout(loadFeatures, 300);
}

// Answered once the acquisition stopped or runs again (or with why not).
$("run").onclick = async () => {
  const running = $("run").dataset.running !== "false";
  await answer($("run-result"), post("acquisition", { run: running ? "0" : "1" }));
  refreshStatus();
};
$("snapshot").onclick = () => answer($("snapshot-result"), post("snapshot", {}));
$("reload").onclick = loadFeatures;

nextFrame();
refreshStatus();
setInterval(refreshStatus, 1000);
loadFeatures();
