// The MCP SDK's own client against the running editor, whose address MIVO_MCP_URL gives: the handshake, the
// catalogue against the tables written by hand beside this file, the tool calls without a document, the window's
// picture at the size MIVO_MAIN_WINDOW_SIZE ("<width>x<height>") gives, the errors, and a second client after the
// first has closed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { EmptyResultSchema, LATEST_PROTOCOL_VERSION, McpError } from '@modelcontextprotocol/sdk/types.js';
import Ajv2020 from 'ajv/dist/2020.js';
import { PNG } from 'pngjs';

const url = new URL(process.env.MIVO_MCP_URL);
const [windowWidth, windowHeight] = process.env.MIVO_MAIN_WINDOW_SIZE.split('x').map(Number);
const expectedTools = JSON.parse(readFileSync(new URL('./expectedTools.json', import.meta.url), 'utf8')).tools;
const documentTools = expectedTools
  .map((tool) => tool.name)
  .filter((name) => !['take_screenshot', 'read_file', 'read_text_file', 'list_library_files', 'import_model'].includes(name));

// Connects a client whose transport records every exchange: method, JSON-RPC method, status, body and headers sent.
async function connect() {
  const exchanges = [];
  const errors = [];
  const recordingFetch = async (input, init = {}) => {
    const response = await fetch(input, init);
    const body = await response.clone().text();
    let request;
    try {
      request = init.body ? JSON.parse(init.body) : undefined;
    } catch {
      request = undefined;
    }
    exchanges.push({
      method: init.method ?? 'GET',
      rpcMethod: request?.method,
      request,
      status: response.status,
      body,
      headers: new Headers(init.headers),
    });
    return response;
  };
  const transport = new StreamableHTTPClientTransport(url, { fetch: recordingFetch });
  const client = new Client({ name: 'mivo-check', version: '1.0.0' });
  client.onerror = (error) => errors.push(error);
  await client.connect(transport);
  return { client, transport, exchanges, errors };
}

// Waits until the transport's GET for server-sent events has been answered.
async function untilGetAnswered(exchanges) {
  for (let i = 0; i < 500 && !exchanges.some((exchange) => exchange.method === 'GET'); ++i)
    await new Promise((resolve) => setTimeout(resolve, 10));
}

async function rejectsWith(promise, code, message) {
  await assert.rejects(promise, (error) => {
    assert.ok(error instanceof McpError, String(error));
    assert.equal(error.code, code);
    assert.match(error.message, new RegExp(message.replace(/[/]/g, '\\/')));
    return true;
  });
}

test('the SDK client talks to the editor', async () => {
  const { client, transport, exchanges, errors } = await connect();
  await untilGetAnswered(exchanges);

  assert.deepEqual(
    exchanges.slice(0, 3).map((exchange) => [exchange.method, exchange.rpcMethod, exchange.status]),
    [
      ['POST', 'initialize', 200],
      ['POST', 'notifications/initialized', 202],
      ['GET', undefined, 405],
    ],
  );
  assert.equal(exchanges[1].body, '');
  assert.equal(exchanges[0].request.id, 0);
  assert.equal(exchanges[0].request.params.protocolVersion, LATEST_PROTOCOL_VERSION);
  assert.equal(JSON.parse(exchanges[0].body).id, 0);
  assert.equal(exchanges[2].headers.get('accept'), 'text/event-stream');
  assert.equal(transport.protocolVersion, '2024-11-05');
  assert.deepEqual(client.getServerVersion(), { name: 'MivoMcpServer', version: '1.0.0' });
  assert.deepEqual(client.getServerCapabilities(), { tools: {}, resources: {}, prompts: {} });
  assert.equal(transport.sessionId, undefined);

  const { tools } = await client.listTools();
  assert.deepEqual(tools, expectedTools);
  const ajv = new Ajv2020({ strict: true });
  for (const tool of tools) ajv.compile(tool.inputSchema);

  for (const name of documentTools) {
    const result = await client.callTool({ name, arguments: {} });
    assert.deepEqual(result.content, [{ type: 'text', text: 'Error: Scene not found.' }], name);
  }

  // The SDK checks each result against its schema before handing it out, and drops the item's size, which the
  // exchange still holds.
  const window = await client.callTool({ name: 'take_screenshot', arguments: {} });
  assert.equal(window.content.length, 1);
  const [image] = window.content;
  assert.equal(image.type, 'image');
  assert.equal(image.mimeType, 'image/png');
  const [sent] = JSON.parse(exchanges.at(-1).body).result.content;
  assert.equal(sent.data, image.data);
  const png = PNG.sync.read(Buffer.from(image.data, 'base64'));
  assert.deepEqual([png.width, png.height], [sent.width, sent.height]);
  assert.deepEqual([png.width, png.height], [windowWidth, windowHeight]);
  const view = await client.callTool({ name: 'take_screenshot', arguments: { viewport_only: true } });
  assert.deepEqual(view.content, [{ type: 'text', text: 'Error: 3D viewport is not available.' }]);

  await rejectsWith(client.callTool({ name: 'Get_Scene_Info', arguments: {} }), -32602, 'Tool not found: Get_Scene_Info');
  await rejectsWith(client.callTool({ name: 'foo', arguments: {} }), -32602, 'Tool not found: foo');
  await rejectsWith(client.request({ method: 'foo/bar' }, EmptyResultSchema), -32601, 'Method not found: foo/bar');

  await client.ping();
  assert.deepEqual((await client.listResources()).resources, []);
  assert.deepEqual((await client.listResourceTemplates()).resourceTemplates, []);
  assert.deepEqual((await client.listPrompts()).prompts, []);

  for (const exchange of exchanges.slice(1).filter((item) => item.method === 'POST'))
    assert.equal(exchange.headers.get('mcp-protocol-version'), '2024-11-05', exchange.rpcMethod);
  const before = exchanges.length;
  await transport.terminateSession();
  assert.equal(exchanges.length, before);
  await client.close();
  assert.deepEqual(errors, []);

  const second = await connect();
  assert.equal((await second.client.listTools()).tools.length, 18);
  await second.client.close();
  assert.deepEqual(second.errors, []);
});
