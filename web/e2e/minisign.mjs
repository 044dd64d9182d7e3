// A minisign key pair made in the test process, and signatures in minisign's file format (BLAKE2b
// prehashed Ed25519), so browser tests can offer signed releases. The secret key never leaves
// the process.

import { createHash, generateKeyPairSync, randomBytes, sign } from 'node:crypto';

const b64 = (bytes) => Buffer.from(bytes).toString('base64');

export function minisignKeyPair() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const keyId = randomBytes(8);
  const keyIdHex = Buffer.from(keyId).reverse().toString('hex').toUpperCase();
  const publicKeyFile = `untrusted comment: minisign public key: ${keyIdHex}\n${b64(Buffer.concat([Buffer.from('Ed'), keyId, raw]))}\n`;
  return {
    // The text the connection settings hold as updatePublicKey.
    publicKeyBase64: b64(publicKeyFile),
    // The Base64 of a whole signature file, as a release's `signature` carries it.
    signBase64(data, trustedComment) {
      const digest = createHash('blake2b512').update(data).digest();
      const signature = sign(null, digest, privateKey);
      const global = sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), privateKey);
      const file =
        'untrusted comment: signature from minisign secret key\n' +
        `${b64(Buffer.concat([Buffer.from('ED'), keyId, signature]))}\n` +
        `trusted comment: ${trustedComment}\n${b64(global)}\n`;
      return b64(file);
    },
  };
}
